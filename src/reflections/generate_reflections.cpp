// The allowed reflections of the index box with d above the threshold.
#include <cstdlib>

#include "cellan/numeric.hpp"
#include "cellan/reflections.hpp"
#include "cellan/separator.hpp"
#include "index_bounds.hpp"

namespace cellan {
namespace {

// |2(s/2) - s| with truncating integer division: 0 for even s, 1 for odd s,
// negative sums included.
float parityTestValue(std::int32_t s) { return static_cast<float>(std::abs(2 * (s / 2) - s)); }
constexpr float kParityLimit = 0.0001f;

bool allowedByCentring(std::int32_t centring, std::int32_t h, std::int32_t k, std::int32_t l) {
  switch (centring) {
    case kCCentred:
      return parityTestValue(h + k) < kParityLimit;
    case kBodyCentred:
      return parityTestValue(h + k + l) < kParityLimit;
    case kFaceCentred: {
      bool computed = parityTestValue(h + k) < kParityLimit;
      if (parityTestValue(h + l) > kParityLimit) computed = false;
      if (parityTestValue(k + l) > kParityLimit) computed = false;
      return computed;
    }
    default:
      return true;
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

}  // namespace

std::int32_t centringAfterListing(std::int32_t centring) {
  return centring >= kPrimitive && centring <= kFaceCentred ? centring : kPrimitive;
}

ReflectionList generateReflections(ReportFile& report, const ReciprocalCell& reciprocal, const ListingLimits& limits,
                                   std::int32_t centring) {
  writeHeading(report, centring);
  centring = centringAfterListing(centring);

  // The next free slot is written before its reflection is known to be
  // kept, so a rejected reflection leaves its values in it for the next
  // one; a kept one leaves a fresh slot.
  ReflectionList list;
  Reflection slot;
  const ReciprocalCell& s = reciprocal;
  const Wide aStar = widen(s.aStar), bStar = widen(s.bStar), cStar = widen(s.cStar);
  const Wide cosAlphaStar = widen(s.cosAlphaStar), cosBetaStar = widen(s.cosBetaStar),
             cosGammaStar = widen(s.cosGammaStar);
  const float dMin = limits.dMin;
  // Only the triples whose d can pass the threshold, in the box's order.
  const IndexBounds bounds = indexBounds({s.aStar, s.bStar, s.cStar, s.cosAlphaStar, s.cosBetaStar, s.cosGammaStar},
                                         {limits.hMax, limits.kMax, limits.lMax}, dMin);
  const IndexRange hs = bounds.h();
  for (std::int32_t h = hs.first; h <= hs.last; ++h) {
    const IndexRange ks = bounds.k(h);
    for (std::int32_t k = ks.first; k <= ks.last; ++k) {
      const IndexRange ls = bounds.l(h, k);
      for (std::int32_t l = ls.first; l <= ls.last; ++l) {
        slot.h = h;
        slot.k = k;
        slot.l = l;
        if (!(h == 0 && k == 0 && l == 0)) {
          if (allowedByCentring(centring, h, k, l)) {
            const Wide x1 = (((Wide(k * l) * bStar) * cStar) * cosAlphaStar) * Wide(2);
            const Wide x2 = (((Wide(l * h) * cStar) * aStar) * cosBetaStar) * Wide(2);
            const Wide x3 = (((Wide(h * k) * aStar) * bStar) * cosGammaStar) * Wide(2);
            const Wide ha = Wide(h) * aStar, kb = Wide(k) * bStar,
                       lc = Wide(l) * cStar;
            slot.q = store(((((x1 + x2) + x3) + ha * ha) + kb * kb) + lc * lc);
            slot.d = store(divide(Wide(1), checkedSqrt(widen(slot.q))));
          } else {
            slot.d = store(widen(dMin) / Wide(2));
            slot.q = 100.0f;
          }
        }
        if (slot.d > dMin) {
          if (list.count() == kReflectionCapacity) {
            list.cut = true;
            return list;
          }
          list.entries.push_back(slot);
          slot = Reflection{};
        }
      }
    }
  }
  return list;
}

}  // namespace cellan
