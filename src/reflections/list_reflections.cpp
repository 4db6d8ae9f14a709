// The stored reflections by decreasing d, with Bragg angles, in groups of
// neighbours whose angles differ by less than the theta window.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "cellan/numeric.hpp"
#include "cellan/reflections.hpp"

namespace cellan {
namespace {

// The listing's order is that of an exchange sort by passes that swaps
// neighbours only when the later d is strictly greater. Equal d never
// cross, and the passes end when no neighbours are out of order: the result
// is the one order by decreasing d in which equal d keep the order of the
// table, the stable sort by decreasing d. -0 and +0 compare equal and keep
// their order; a stored d is never a NaN (store() ends the run on one).
// Each entry moves whole. (A radix sort on the bits of d saved 6% of the
// worst-case whole run, 10% of a run listing 2,000 reflections and 20% of
// the listing: bench/README.md.)
void sortByDecreasingD(ReflectionList& list) {
  std::stable_sort(list.entries.begin(), list.entries.end(),
                   [](const Reflection& x, const Reflection& y) { return x.d > y.d; });
}

}  // namespace

float thetaWindow(float thetaError) { return store(Wide(2) * widen(thetaError)); }

float braggAngle(float d, float wavelength) {
  const float radians = store(checkedAsin(divide(widen(wavelength), widen(d) * Wide(2))));
  return store((widen(radians) * Wide(360)) / widen(kTwoPi));
}

ReflectionList listReflections(ReportFile& report, ReflectionList list, float wavelength, float window) {
  sortByDecreasingD(list);
  const int count = list.count();

  constexpr const char* kEntry = "(5X,I5,5X,I3,5X,I3,5X,I3,5X,F10.5,5X,F7.4)";
  std::int32_t groupNumber = 1;
  std::int32_t groupSize = 1;
  // The angle is a function of d alone, so an entry whose d has the bits of
  // the d last converted takes that angle. Equivalent reflections share
  // their d and stand together in the sorted list, so the arc sine, most of
  // the cost of an entry, is taken about once for each of them. Measured
  // against the angle of every entry formed alone (the test
  // ReflectionListing.OrderAndAnglesOfRandomTables keeps that version), see
  // bench/README.md: 11% of the worst-case whole run, 16% of a run listing
  // 2,000 reflections.
  std::uint32_t convertedBits = 0;
  float convertedTheta = 0;
  bool converted = false;
  for (int i = 1; i <= count; ++i) {
    Reflection& r = list.entries[static_cast<size_t>(i - 1)];
    if (!r.listed) continue;
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(r.d);
    if (!converted || bits != convertedBits) {
      convertedTheta = braggAngle(r.d, wavelength);
      convertedBits = bits;
      converted = true;
    }
    r.theta = convertedTheta;
    if (i == 1) {
      report.writeRecord(kEntry, {i, r.h, r.k, r.l, r.d, r.theta});
      r.group = groupNumber;
      continue;
    }
    // Compared with the entry just before, whose theta is 0 when it was not listed.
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
