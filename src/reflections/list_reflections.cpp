// The stored reflections by decreasing d, with Bragg angles, in groups of
// neighbours whose angles differ by less than the theta window.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "cellan/bit_cast.hpp"
#include "cellan/files.hpp"
#include "cellan/numeric.hpp"
#include "cellan/reflections.hpp"

namespace cellan {
namespace {

// The listing's order is that of an exchange sort by passes that swaps
// neighbours only when the later d is strictly greater. Equal d never
// cross, and the passes end when no neighbours are out of order: the result
// is the one order by decreasing d in which equal d keep the order of the
// table, the stable sort by decreasing d. Each entry moves whole.
//
// That order is found by a least-significant-digit radix sort on a 32-bit
// key that ascends as d descends (descendingKey), one byte a pass, each
// pass stable: the keys end ascending and equal keys, which are equal d, in
// table order. A pass in which every key has the same byte would leave the
// order as it is and is left out.
//
// Measured against std::stable_sort by decreasing d (the plain version: the
// test ReflectionListing.OrderEqualsTheExchangeSortByPasses holds the
// listing's order to the exchange sort written out) on 2026-12-25, with
// `bench/startup.sh build 2000 OTHER_CELLAN` and OTHER_CELLAN built with
// std::stable_sort: it saves 11-14% of a run that lists a full table of
// 2,000 reflections (0.10-0.12 ms of 0.82-1.00 ms, three pairings), 2-6%
// of the worst-case whole run (748 reflections).

// For a non-negative d the float's bits ascend with its value, so their
// complement in the low 31 bits descends; for a negative d the bits, sign
// set, ascend as the value descends and lie above every key of a
// non-negative d. -0 takes the key of +0, which it equals. So
// key(x) < key(y) exactly when x > y, and key(x) == key(y) exactly when
// x == y, for every float but a NaN, which a stored d never is (store()
// ends the run on one).
std::uint32_t descendingKey(float d) {
  std::uint32_t bits = cellan::bit_cast<std::uint32_t>(d);
  if ((bits << 1) == 0) bits = 0;
  return (bits >> 31) != 0 ? bits : bits ^ 0x7FFFFFFFu;
}

void sortByDecreasingD(ReflectionList& list) {
  auto& entries = list.entries;
  const size_t count = entries.size();
  if (count < 2) return;
  constexpr int kPasses = 4, kDigitBits = 8;  // the four bytes of the key
  constexpr std::uint32_t kDigitMask = (1u << kDigitBits) - 1;
  // The keys, and the table's indices in the order of the passes: 12 bytes
  // an entry in all, as each first use of a page of memory costs a fault.
  const std::unique_ptr<std::uint32_t[]> storage(new std::uint32_t[3 * count]);
  std::uint32_t* const keys = storage.get();
  std::uint32_t* order = keys + count;
  std::uint32_t* dealt = order + count;
  std::uint32_t starts[kPasses][kDigitMask + 1] = {};
  for (size_t i = 0; i < count; ++i) {
    const std::uint32_t key = descendingKey(entries[i].d);
    keys[i] = key;
    order[i] = static_cast<std::uint32_t>(i);
    ++starts[0][key & kDigitMask];
    ++starts[1][(key >> kDigitBits) & kDigitMask];
    ++starts[2][(key >> (2 * kDigitBits)) & kDigitMask];
    ++starts[3][key >> (3 * kDigitBits)];
  }
  for (int pass = 0; pass < kPasses; ++pass) {
    const int shift = kDigitBits * pass;
    std::uint32_t* const start = starts[pass];
    if (start[(keys[0] >> shift) & kDigitMask] == count) continue;
    std::uint32_t sum = 0;
    for (std::uint32_t digit = 0; digit <= kDigitMask; ++digit) {
      const std::uint32_t n = start[digit];
      start[digit] = sum;
      sum += n;
    }
    for (size_t i = 0; i < count; ++i) {
      const std::uint32_t index = order[i];
      dealt[start[(keys[index] >> shift) & kDigitMask]++] = index;
    }
    std::swap(order, dealt);
  }

  // Slot i takes entry order[i], in place: each cycle of the permutation is
  // followed from its first slot, whose entry is held aside until the cycle
  // closes; a slot done is marked in `order`.
  constexpr std::uint32_t kDone = 0xFFFFFFFFu;
  for (size_t first = 0; first < count; ++first) {
    if (order[first] == kDone) continue;
    const Reflection held = entries[first];
    size_t to = first;
    for (;;) {
      const std::uint32_t from = order[to];
      order[to] = kDone;
      entries[to] = from == first ? held : entries[from];
      if (from == first) break;
      to = from;
    }
  }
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
  // the cost of an entry, is taken about once for each of them.
  //
  // Measured against every angle formed alone by braggAngle (the plain
  // version: the test ReflectionListing.EachAngleIsThatOfItsOwnD holds each
  // angle to it) on 2026-12-25: the listing of the worst case takes 53 us
  // against 106-114 us (2.0-2.1x, `build/bench/cellan_bench
  // --benchmark_filter=ListWorstCase --benchmark_repetitions=5` in both
  // builds), and it saves 6-10% of the worst-case whole run and 12-15% of
  // a run listing 2,000 reflections (`bench/startup.sh build 2000
  // OTHER_CELLAN`, and the start-up pairing of the two builds).
  std::uint32_t convertedBits = 0;
  float convertedTheta = 0;
  bool converted = false;
  for (int i = 1; i <= count; ++i) {
    Reflection& r = list.entries[static_cast<size_t>(i - 1)];
    if (!r.listed) continue;
    const std::uint32_t bits = cellan::bit_cast<std::uint32_t>(r.d);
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
