// The allowed reflections of the index box with d above the threshold.
#include <array>
#include <cstdint>

#include "cellan/bit_cast.hpp"
#include "cellan/numeric.hpp"
#include "cellan/reflections.hpp"
#include "cellan/separator.hpp"
#include "index_bounds.hpp"

namespace cellan {
namespace {

// The centring extinctions (International Tables for Crystallography, Vol. A,
// table 2.2.13.1): C allows h + k even, I h + k + l even, F h + k, h + l and
// k + l all even. The rule was first written as |2(s/2) - s| < 0.0001 in
// single precision: with truncating division that integer is exactly 0 for
// an even sum s and exactly 1 for an odd one, negative sums included, and
// both convert to float exactly, so the test is the parity of s. The parity
// of a sum is the exclusive or of its terms' lowest bits (two's complement),
// so no sum is formed and none can overflow.
//
// Within a row (h, k) the rule takes one of three forms, by the parity of
// h + k: every l, no l, or the l of one parity (I: that of h + k; F with
// h + k even: that of h, which makes h + l and k + l even).
enum class RowRule { EveryL, NoL, OneParity };

struct CentringRows {
  RowRule evenRows, oddRows;  // h + k even, odd
  bool parityOfH;             // the one parity is that of h, not that of h + k
};

CentringRows centringRows(std::int32_t centring) {
  switch (centring) {
    case kCCentred:
      return {RowRule::EveryL, RowRule::NoL, false};
    case kBodyCentred:
      return {RowRule::OneParity, RowRule::OneParity, false};
    case kFaceCentred:
      return {RowRule::OneParity, RowRule::NoL, true};
    default:
      return {RowRule::EveryL, RowRule::EveryL, false};
  }
}

void writeHeading(ReportFile& report, std::int32_t centring) {
  writeSeparator(report);
  report.writeRecord("('   >>>  MULTIPLICITY TEST   <<<',/)");
  switch (centring) {
    case kPrimitive:
      report.writeRecord("('  THE INITIAL UNIT CELL IS PRIMITIVE ')");
      break;
    case kCCentred:
      report.writeRecord("('  THE INITIAL UNIT CELL IS C CENTERED ')");
      break;
    case kBodyCentred:
      report.writeRecord("('  THE INITIAL UNIT CELL IS CENTERED')");
      break;
    case kFaceCentred:
      report.writeRecord("('  THE INITIAL  UNIT CELL IS ALL FACES CENTERED ')");
      break;
    default:
      break;
  }
  report.writeRecord("(80X)");
  report.writeRecord("(17X,'H',7X,'K',7X,'L',10X,'D',10X,'THETA')");
}

// d = 1/sqrt(q) of the q met lately, each under q's bits. d is a function
// of the stored q alone, and the triples of a box repeat few values of q
// when the cell has symmetry (h, k, l with their signs and permutations in
// a cube); the square root and the division in the extended format are the
// dearest steps of a triple. A q whose conversion fails is never kept, so
// its failure comes again wherever it is met.
class SpacingMemo {
 public:
  float spacing(float q) {
    const std::uint32_t bits = cellan::bit_cast<std::uint32_t>(q);
    // Bit 32 marks a kept entry: no empty one (0) matches a q.
    const std::uint64_t key = bits | std::uint64_t{1} << 32;
    Entry& e = entries_[(bits * 0x9e3779b9u) >> (32 - kIndexBits)];
    if (e.key != key) {
      const float d = store(divide(Wide(1), checkedSqrt(widen(q))));
      e = {key, d};
    }
    return e.d;
  }

 private:
  static constexpr int kIndexBits = 6;
  struct Entry {
    std::uint64_t key = 0;
    float d = 0;
  };
  std::array<Entry, 1 << kIndexBits> entries_{};
};

}  // namespace

std::int32_t centringAfterListing(std::int32_t centring) {
  return centring >= kPrimitive && centring <= kFaceCentred ? centring : kPrimitive;
}

// The generation was first written with one slot, the next free entry of
// the table: each triple writes its h, k, l there; an allowed one its q and
// d, a forbidden one d = dMin/2 (stored) and q = 100, and 0 0 0 nothing
// more; the slot is kept when its d exceeds dMin, and a kept slot is
// followed by a fresh one (every field 0). A rejected triple's values stay
// in the slot for the next, but every triple except 0 0 0 overwrites h, k,
// l, q and d, so the leftovers matter only to 0 0 0: after a rejected
// triple its d is that rejected d and 0 0 0 is rejected too; after a kept
// triple, or as the first triple, its d is 0 and 0 0 0 is kept, with q = 0
// and d = 0, when 0 exceeds dMin. The loop below keeps exactly that rule
// with one flag, `lastKept`, and so may pass over forbidden triples when
// they are rejected without fail: they change nothing but that flag.
ReflectionList generateReflections(ReportFile& report, const ReciprocalCell& reciprocal, const ListingLimits& limits,
                                   std::int32_t centring) {
  writeHeading(report, centring);
  centring = centringAfterListing(centring);

  ReflectionList list;
  list.entries.reserve(kReflectionCapacity);
  const ReciprocalCell& s = reciprocal;
  const Wide aStar = widen(s.aStar), bStar = widen(s.bStar), cStar = widen(s.cStar);
  const Wide cosAlphaStar = widen(s.cosAlphaStar), cosBetaStar = widen(s.cosBetaStar),
             cosGammaStar = widen(s.cosGammaStar);
  const float dMin = limits.dMin;

  // A forbidden triple's d, the same for each: formed once, its store
  // failure (a NaN threshold) left to the first forbidden triple met.
  const Wide forbiddenDWide = widen(dMin) / Wide(2);
  const bool forbiddenDFails = storeFails(forbiddenDWide);
  const float forbiddenD = forbiddenDFails ? 0.0f : store(forbiddenDWide);
  const bool forbiddenKept = !forbiddenDFails && forbiddenD > dMin;  // dMin below zero
  // Otherwise a forbidden triple only clears `lastKept`.
  const bool forbiddenPassedOver = !forbiddenDFails && !forbiddenKept;
  // 0 0 0 can be kept, and `lastKept` matters, only then.
  const bool originCanPass = 0.0f > dMin;
  bool lastKept = true;
  SpacingMemo spacings;

  // False when the table is full: the generation ends there.
  auto keep = [&](const Reflection& r) {
    if (list.count() == kReflectionCapacity) {
      list.cut = true;
      return false;
    }
    list.entries.push_back(r);
    return true;
  };
  auto forbidden = [&](std::int32_t h, std::int32_t k, std::int32_t l) {
    if (forbiddenPassedOver) {
      lastKept = false;
      return true;
    }
    const float d = forbiddenDFails ? store(forbiddenDWide) : forbiddenD;
    lastKept = forbiddenKept;
    return !forbiddenKept || keep(Reflection{h, k, l, 100.0f, d});
  };

  // Only the triples whose d can pass the threshold, in the box's order.
  const IndexBounds bounds = indexBounds({s.aStar, s.bStar, s.cStar, s.cosAlphaStar, s.cosBetaStar, s.cosGammaStar},
                                         {limits.hMax, limits.kMax, limits.lMax}, dMin);
  // Where the rows of odd h + k hold no allowed triple and change nothing,
  // only every other k is visited.
  const CentringRows rows = centringRows(centring);
  const bool evenRowsOnly = rows.oddRows == RowRule::NoL && forbiddenPassedOver && !originCanPass;
  const IndexRange hs = bounds.h();
  for (std::int32_t h = hs.first; h <= hs.last; ++h) {
    // The terms of q in h alone, and below in h and k alone, are the same
    // products of the same operands for every l: formed once per h and
    // per row, they keep their bits.
    const Wide ha = Wide(h) * aStar;
    const Wide ha2 = ha * ha;
    const IndexRange ks = bounds.k(h);
    std::int32_t k = ks.first;
    if (evenRowsOnly && ((h ^ k) & 1)) ++k;
    for (; k <= ks.last; k += evenRowsOnly ? 2 : 1) {
      const IndexRange ls = bounds.l(h, k);
      if (ls.empty()) continue;
      const std::int32_t hkParity = (h ^ k) & 1;
      const RowRule rule = hkParity != 0 ? rows.oddRows : rows.evenRows;
      if (rule == RowRule::NoL) {
        if (forbiddenPassedOver) {
          lastKept = false;
          continue;
        }
        for (std::int32_t l = ls.first; l <= ls.last; ++l)
          if (!forbidden(h, k, l)) return list;
        continue;
      }
      const Wide x3 = (((Wide(h * k) * aStar) * bStar) * cosGammaStar) * Wide(2);
      const Wide kb = Wide(k) * bStar;
      const Wide kb2 = kb * kb;
      const bool originRow = h == 0 && k == 0;
      // Every l, or the allowed l of one parity with a forbidden one
      // between each two of them and perhaps one at either end.
      const bool alternate = rule == RowRule::OneParity;
      const std::int32_t parity = rows.parityOfH ? h & 1 : hkParity;
      std::int32_t l = ls.first;
      if (alternate && ((l ^ parity) & 1)) {
        if (!forbidden(h, k, l)) return list;
        ++l;
      }
      const std::int32_t firstAllowed = l;
      for (; l <= ls.last; l += alternate ? 2 : 1) {
        if (alternate && l != firstAllowed && !forbidden(h, k, l - 1)) return list;
        bool kept = false;
        Reflection r;
        if (originRow && l == 0) {
          kept = originCanPass && lastKept;
        } else {
          const Wide x1 = (((Wide(k * l) * bStar) * cStar) * cosAlphaStar) * Wide(2);
          const Wide x2 = (((Wide(l * h) * cStar) * aStar) * cosBetaStar) * Wide(2);
          const Wide lc = Wide(l) * cStar;
          r = {h, k, l, store(((((x1 + x2) + x3) + ha2) + kb2) + lc * lc)};
          r.d = spacings.spacing(r.q);
          kept = r.d > dMin;
        }
        lastKept = kept;
        if (kept && !keep(r)) return list;
      }
      if (alternate && ls.last > ls.first && ((ls.last ^ parity) & 1) && !forbidden(h, k, ls.last))
        return list;
    }
  }
  return list;
}

}  // namespace cellan
