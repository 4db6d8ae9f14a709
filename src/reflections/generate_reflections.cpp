// The allowed reflections of the index box with d above the threshold.
#include <cmath>
#include <cstdlib>
#include <ostream>

#include "cellan/numeric.hpp"
#include "cellan/run.hpp"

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

// Index boxes far beyond any useful listing (limits of hundreds) would take
// minutes to visit. Planes (hkl) lie at most a/|h| apart (the a axis crosses
// |h| of them), and likewise b/|k| and c/|l|, so past a/dMin no reflection of
// such a box can pass the threshold, and visiting it changes nothing in the
// report. Ordinary boxes are visited whole.
constexpr long long kLargeBox = 1000000;

std::int32_t planeLimit(std::int32_t limit, float axis, const RunState& s) {
  const long long box = (2LL * s.hMax + 1) * (2LL * s.kMax + 1) * (2LL * s.lMax + 1);
  if (!(s.dMin > 0) || s.hMax < 0 || s.kMax < 0 || s.lMax < 0 || box <= kLargeBox) return limit;
  // A 0.1% margin on the threshold; a reach rounded up by its float keeps
  // every plane that can pass.
  const Wide reach = widen(axis) / (widen(s.dMin) * (Wide(999) / Wide(1000))) + Wide(1);
  return reach < Wide(limit) ? static_cast<std::int32_t>(reach.toFloat()) : limit;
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
  const std::int32_t hMax = planeLimit(s.hMax, s.cell.a, s), kMax = planeLimit(s.kMax, s.cell.b, s),
                     lMax = planeLimit(s.lMax, s.cell.c, s);
  for (std::int32_t h = -hMax; h <= hMax; ++h) {
    for (std::int32_t k = -kMax; k <= kMax; ++k) {
      for (std::int32_t l = -lMax; l <= lMax; ++l) {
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
