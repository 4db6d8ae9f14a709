// Direct cell echo, volume and reciprocal cell, and the cosines of a
// reference cell.
#include "cellan/files.hpp"
#include "cellan/geometry.hpp"
#include "cellan/numeric.hpp"
#include "cellan/separator.hpp"

namespace cellan {
namespace {

constexpr const char* kThreeReals = "(10X,F10.6,10X,F10.6,10X,F10.6)";

struct Radians {
  float alpha, beta, gamma;
};

Radians radiansOf(const UnitCell& cell) {
  return {degreesToRadians(cell.alpha), degreesToRadians(cell.beta), degreesToRadians(cell.gamma)};
}

}  // namespace

// The rules differ in where rounding falls: OfStoredRadians rounds each angle to a
// single-precision radian value before the cosine, the other keeps the quotient wide until the
// cosine is stored. The results can differ in the last digits, so the two are not interchangeable.
CellMetric metricOf(const UnitCell& cell, CosineRule rule) {
  CellMetric m{cell};
  if (rule == CosineRule::OfStoredRadians) {
    const Radians r = radiansOf(cell);
    m.cosAlpha = store(cos(widen(r.alpha)));
    m.cosBeta = store(cos(widen(r.beta)));
    m.cosGamma = store(cos(widen(r.gamma)));
  } else {
    m.cosAlpha = store(cos(widen(cell.alpha) / widen(kDegPerRad)));
    m.cosBeta = store(cos(widen(cell.beta) / widen(kDegPerRad)));
    m.cosGamma = store(cos(widen(cell.gamma) / widen(kDegPerRad)));
  }
  return m;
}

// V = 2abc sqrt(sin S sin(S - alpha) sin(S - beta) sin(S - gamma)), with S half the angle sum. For
// three right angles S is 135 degrees, the product is 0.25 and V is abc. Angles that close no
// cell, such as 100, 30, 30, make the product under the root negative.
float cellVolume(const UnitCell& cell) {
  const Radians r = radiansOf(cell);
  const float halfAngleSum = store(((widen(r.alpha) + widen(r.beta)) + widen(r.gamma)) / Wide(2));
  const Wide S = widen(halfAngleSum);
  const Wide s0 = sin(S);
  const Wide s1 = sin(S - widen(r.alpha));
  const Wide s2 = sin(S - widen(r.beta));
  const Wide s3 = sin(S - widen(r.gamma));
  return store((((widen(cell.a) * widen(cell.b)) * widen(cell.c)) * checkedSqrt(((s0 * s1) * s2) * s3)) * Wide(2));
}

// The volume must belong to this same cell and not be zero, as it divides the three lengths.
ReciprocalCell reciprocalOf(const UnitCell& cell, float volume) {
  const Radians r = radiansOf(cell);
  const Wide ca = cos(widen(r.alpha)), cb = cos(widen(r.beta)), cg = cos(widen(r.gamma));
  const Wide sa = sin(widen(r.alpha)), sb = sin(widen(r.beta)), sg = sin(widen(r.gamma));
  ReciprocalCell s;
  s.cosAlphaStar = store(divide(cb * cg - ca, sb * sg));
  s.cosBetaStar = store(divide(ca * cg - cb, sa * sg));
  // With alpha = beta = 90 and gamma = 120 this is (0 + 0.5) / 1, so gammaStar is 60 degrees.
  s.cosGammaStar = store(divide(ca * cb - cg, sa * sb));

  const Wide V = widen(volume);
  s.aStar = store(divide((widen(cell.b) * widen(cell.c)) * sa, V));
  s.bStar = store(divide((widen(cell.a) * widen(cell.c)) * sb, V));
  s.cStar = store(divide((widen(cell.b) * widen(cell.a)) * sg, V));

  // The angles come from the cosines as stored, so the two agree within the returned cell.
  s.alphaStar = store(checkedAcos(widen(s.cosAlphaStar)) * widen(kDegPerRad));
  s.betaStar = store(checkedAcos(widen(s.cosBetaStar)) * widen(kDegPerRad));
  s.gammaStar = store(checkedAcos(widen(s.cosGammaStar)) * widen(kDegPerRad));
  return s;
}

// The record order is the layout of the report. The errors are only echoed; the volume is formed
// before reciprocalOf, which needs it.
CellGeometry computeCellMetric(ReportFile& report, const UnitCell& c, const CellErrors& e) {
  report.writeRecord("(' CELL PARAMETERS IN DIRECT SPACE ')");
  report.writeRecord(kThreeReals, {c.a, c.b, c.c});
  report.writeRecord(kThreeReals, {c.alpha, c.beta, c.gamma});
  report.writeRecord("(' ERRORS ON THE UNIT CELL PARAMETERS ')");
  report.writeRecord(kThreeReals, {e.a, e.b, e.c});
  report.writeRecord(kThreeReals, {e.alpha, e.beta, e.gamma});

  CellGeometry g;
  g.volume = cellVolume(c);
  report.writeRecord("(' CELL VOLUME = ',F10.3,' A**3 ')", {g.volume});

  g.reciprocal = reciprocalOf(c, g.volume);
  const ReciprocalCell& s = g.reciprocal;
  writeSeparator(report);
  report.writeRecord("(' CELL PARAMETERS IN RECIPROCAL SPACE')");
  report.writeRecord(kThreeReals, {s.aStar, s.bStar, s.cStar});
  report.writeRecord(kThreeReals, {s.alphaStar, s.betaStar, s.gammaStar});
  report.writeRecord("(80X)");
  return g;
}

}  // namespace cellan
