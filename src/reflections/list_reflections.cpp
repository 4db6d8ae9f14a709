// The stored reflections by decreasing d, with Bragg angles, in groups of
// neighbours whose angles differ by less than the theta error.
#include <algorithm>
#include <array>
#include <numeric>

#include "cellan/numeric.hpp"
#include "cellan/run.hpp"

namespace cellan {
namespace {

// The listing's order is that of an exchange sort by passes that swaps
// neighbours only when the later d is strictly greater: a stable sort by
// decreasing d, which a merge sort gives without the quadratic passes. Only
// h, k, l and d move; q and theta stay in their slots as the passes leave them.
void sortByDecreasingD(RunState& s, int count) {
  std::array<std::int16_t, kReflectionCapacity> order;
  std::iota(order.begin(), order.begin() + count, std::int16_t{0});
  std::stable_sort(order.begin(), order.begin() + count,
                   [&](std::int16_t x, std::int16_t y) { return s.reflections[x].d > s.reflections[y].d; });
  std::array<Reflection, kReflectionCapacity> moved;
  for (int i = 0; i < count; ++i) moved[i] = s.reflections[order[i]];
  for (int i = 0; i < count; ++i) {
    Reflection& r = s.reflections[i];
    r.h = moved[i].h;
    r.k = moved[i].k;
    r.l = moved[i].l;
    r.d = moved[i].d;
  }
  s.swapCount = 0;
}

}  // namespace

void listReflections(Run& run) {
  RunState& s = run.state;
  const int count = s.reflectionCount - 1;
  sortByDecreasingD(s, count);

  constexpr const char* kEntry = "(5X,I5,5X,I3,5X,I3,5X,I3,5X,F10.5,5X,F7.4)";
  s.groupNumber = 1;
  s.groupSize = 1;
  for (int i = 1; i <= count; ++i) {
    Reflection& r = s.reflections[static_cast<size_t>(i - 1)];
    if (r.h == 0 && r.k == 0 && r.l == 0) continue;
    r.theta = store(checkedAsin(divide(widen(s.wavelength), widen(r.d) * Wide(2))));
    r.theta = store((widen(r.theta) * Wide(360)) / widen(kTwoPi));
    if (i == 1) {
      run.writeRecord(kEntry, {i, r.h, r.k, r.l, r.d, r.theta});
      continue;
    }
    // Compared with the entry just before, which is 0 when that one was skipped.
    const Wide delta = widen(r.theta) - widen(s.reflections[static_cast<size_t>(i - 2)].theta);
    if (delta < widen(s.thetaError)) {
      run.writeRecord(kEntry, {i, r.h, r.k, r.l, r.d, r.theta});
      ++s.groupSize;
    } else {
      run.writeRecord("(I3,' H K L CORRESPOND  TO THE SAME D NUMBER ',I3)", {s.groupSize, s.groupNumber});
      run.writeRecord("(80X)");
      run.writeRecord(kEntry, {i, r.h, r.k, r.l, r.d, r.theta});
      s.groupSize = 1;
      ++s.groupNumber;
    }
  }
}

}  // namespace cellan
