// The stored reflections by decreasing d, with Bragg angles, in groups of
// neighbours whose angles differ by less than the theta window.
#include <algorithm>
#include <vector>
#include <numeric>

#include "cellan/numeric.hpp"
#include "cellan/reflections.hpp"

namespace cellan {
namespace {

// The listing's order is that of an exchange sort by passes that swaps
// neighbours only when the later d is strictly greater: a stable sort by
// decreasing d, which a merge sort gives without the quadratic passes. Only
// h, k, l and d move; q and theta stay in their slots as the passes leave them.
void sortByDecreasingD(ReflectionList& list) {
  const int count = list.count();
  auto& entries = list.entries;
  std::vector<std::int16_t> order(static_cast<size_t>(count));
  std::iota(order.begin(), order.end(), std::int16_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::int16_t x, std::int16_t y) { return entries[x].d > entries[y].d; });
  std::vector<Reflection> moved(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) moved[i] = entries[order[i]];
  for (int i = 0; i < count; ++i) {
    Reflection& r = entries[i];
    r.h = moved[i].h;
    r.k = moved[i].k;
    r.l = moved[i].l;
    r.d = moved[i].d;
  }
}

}  // namespace

float thetaWindow(float thetaError) { return store(Wide(2) * widen(thetaError)); }

ReflectionList listReflections(ReportFile& report, ReflectionList list, float wavelength, float window) {
  sortByDecreasingD(list);
  const int count = list.count();

  constexpr const char* kEntry = "(5X,I5,5X,I3,5X,I3,5X,I3,5X,F10.5,5X,F7.4)";
  std::int32_t groupNumber = 1;
  std::int32_t groupSize = 1;
  for (int i = 1; i <= count; ++i) {
    Reflection& r = list.entries[static_cast<size_t>(i - 1)];
    if (r.h == 0 && r.k == 0 && r.l == 0) continue;
    r.theta = store(checkedAsin(divide(widen(wavelength), widen(r.d) * Wide(2))));
    r.theta = store((widen(r.theta) * Wide(360)) / widen(kTwoPi));
    if (i == 1) {
      report.writeRecord(kEntry, {i, r.h, r.k, r.l, r.d, r.theta});
      r.group = groupNumber;
      continue;
    }
    // Compared with the entry just before, whose theta is 0 when it was skipped.
    const Wide delta = widen(r.theta) - widen(list.entries[static_cast<size_t>(i - 2)].theta);
    if (delta < widen(window)) {
      report.writeRecord(kEntry, {i, r.h, r.k, r.l, r.d, r.theta});
      ++groupSize;
    } else {
      report.writeRecord("(I3,' H K L CORRESPOND  TO THE SAME D NUMBER ',I3)", {groupSize, groupNumber});
      report.writeRecord("(80X)");
      report.writeRecord(kEntry, {i, r.h, r.k, r.l, r.d, r.theta});
      groupSize = 1;
      ++groupNumber;
    }
    r.group = groupNumber;
  }
  return list;
}

}  // namespace cellan
