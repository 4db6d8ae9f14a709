// The allowed reflections of the index box with d above the threshold.
#include <cmath>
#include <cstdlib>
#include <ostream>

#include "cellan/numeric.hpp"
#include "cellan/run.hpp"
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

void writeHeading(Run& run) {
  RunState& s = run.state;
  writeSeparator(run);
  run.writeRecord("('   >>>  MULTIPLICITY TEST   <<<',/)");
  switch (s.centring) {
    case kPrimitive:
      run.writeRecord("('  THE INITIAL UNIT CELL IS PRIMITIVE ')");
      break;
    case kCCentred:
      run.writeRecord("('  THE INITIAL UNIT CELL IS C CENTERED ')");
      break;
    case kBodyCentred:
      run.writeRecord("('  THE INITIAL UNIT CELL IS CENTERED')");
      break;
    case kFaceCentred:
      run.writeRecord("('  THE INITIAL  UNIT CELL IS ALL FACES CENTERED ')");
      break;
    default:
      s.centring = kPrimitive;  // an unknown code is treated as primitive from here on
      break;
  }
  run.writeRecord("(80X)");
  run.writeRecord("(17X,'H',7X,'K',7X,'L',10X,'D',10X,'THETA')");
}

}  // namespace

void generateReflections(Run& run) {
  RunState& s = run.state;
  writeHeading(run);

  // Slot n is written before its reflection is known to be kept; once the
  // table is full the next reflection is worked out in a scratch slot.
  Reflection scratch;
  s.reflectionCount = 1;
  const Wide aStar = widen(s.aStar), bStar = widen(s.bStar), cStar = widen(s.cStar);
  const Wide cosAlphaStar = widen(s.cosAlphaStar), cosBetaStar = widen(s.cosBetaStar),
             cosGammaStar = widen(s.cosGammaStar);
  // Only the triples whose d can pass the threshold, in the box's order.
  const IndexBounds bounds =
      indexBounds({s.aStar, s.bStar, s.cStar, s.cosAlphaStar, s.cosBetaStar, s.cosGammaStar}, {s.hMax, s.kMax, s.lMax},
                  s.dMin);
  const IndexRange hs = bounds.h();
  for (std::int32_t h = hs.first; h <= hs.last; ++h) {
    const IndexRange ks = bounds.k(h);
    for (std::int32_t k = ks.first; k <= ks.last; ++k) {
      const IndexRange ls = bounds.l(h, k);
      for (std::int32_t l = ls.first; l <= ls.last; ++l) {
        const bool tableFull = s.reflectionCount > kReflectionCapacity;
        Reflection& slot = tableFull ? scratch : s.reflections[static_cast<size_t>(s.reflectionCount - 1)];
        slot.h = h;
        slot.k = k;
        slot.l = l;
        if (!(h == 0 && k == 0 && l == 0)) {
          if (allowedByCentring(s.centring, h, k, l)) {
            const Wide x1 = (((Wide(k * l) * bStar) * cStar) * cosAlphaStar) * Wide(2);
            const Wide x2 = (((Wide(l * h) * cStar) * aStar) * cosBetaStar) * Wide(2);
            const Wide x3 = (((Wide(h * k) * aStar) * bStar) * cosGammaStar) * Wide(2);
            const Wide ha = Wide(h) * aStar, kb = Wide(k) * bStar,
                       lc = Wide(l) * cStar;
            slot.q = store(((((x1 + x2) + x3) + ha * ha) + kb * kb) + lc * lc);
            slot.d = store(divide(Wide(1), checkedSqrt(widen(slot.q))));
          } else {
            slot.d = store(widen(s.dMin) / Wide(2));
            slot.q = 100.0f;
          }
        }
        if (slot.d > s.dMin) {
          if (tableFull) {
            run.diagnostics << "cellan: the reflection list was cut at " << kReflectionCapacity
                      << " reflections; raise the d threshold (deck line 13, columns 50-59) or lower the index"
                         " limits to list them all\n";
            return;
          }
          ++s.reflectionCount;
        }
      }
    }
  }
}

}  // namespace cellan
