// Direct cell echo, volume and reciprocal cell. The volume uses the half
// angle sum form V = 2abc sqrt(sin S sin(S-alpha) sin(S-beta) sin(S-gamma)).
#include <cmath>

#include "cellan/numeric.hpp"
#include "cellan/run.hpp"

namespace cellan {

namespace {
constexpr const char* kThreeReals = "(10X,F10.6,10X,F10.6,10X,F10.6)";
}

void computeCellVolume(RunState& s) {
  const UnitCell& c = s.cell;
  s.halfAngleSum = store(((widen(c.alpha) + widen(c.beta)) + widen(c.gamma)) / Wide(2));
  const Wide S = widen(s.halfAngleSum);
  const Wide s0 = sin(S);
  const Wide s1 = sin(S - widen(c.alpha));
  const Wide s2 = sin(S - widen(c.beta));
  const Wide s3 = sin(S - widen(c.gamma));
  s.volume = store((((widen(c.a) * widen(c.b)) * widen(c.c)) * checkedSqrt(((s0 * s1) * s2) * s3)) * Wide(2));
}

void computeCellMetric(Run& run) {
  RunState& s = run.state;
  UnitCell& c = s.cell;
  const CellErrors& e = s.cellErrors;

  run.writeRecord("(' CELL PARAMETERS IN DIRECT SPACE ')");
  run.writeRecord(kThreeReals, {c.a, c.b, c.c});
  run.writeRecord(kThreeReals, {c.alpha, c.beta, c.gamma});
  run.writeRecord("(' ERRORS ON THE UNIT CELL PARAMETERS ')");
  run.writeRecord(kThreeReals, {e.a, e.b, e.c});
  run.writeRecord(kThreeReals, {e.alpha, e.beta, e.gamma});

  s.cellAnglesDeg = {c.alpha, c.beta, c.gamma};
  c.alpha = degreesToRadians(c.alpha);
  c.beta = degreesToRadians(c.beta);
  c.gamma = degreesToRadians(c.gamma);

  computeCellVolume(s);
  run.writeRecord("(' CELL VOLUME = ',F10.3,' A**3 ')", {s.volume});

  const Wide ca = cos(widen(c.alpha)), cb = cos(widen(c.beta)), cg = cos(widen(c.gamma));
  const Wide sa = sin(widen(c.alpha)), sb = sin(widen(c.beta)), sg = sin(widen(c.gamma));
  s.cosAlphaStar = store(divide(cb * cg - ca, sb * sg));
  s.cosBetaStar = store(divide(ca * cg - cb, sa * sg));
  s.cosGammaStar = store(divide(ca * cb - cg, sa * sb));

  const Wide V = widen(s.volume);
  s.aStar = store(divide((widen(c.b) * widen(c.c)) * sa, V));
  s.bStar = store(divide((widen(c.a) * widen(c.c)) * sb, V));
  s.cStar = store(divide((widen(c.b) * widen(c.a)) * sg, V));

  s.alphaStar = store(checkedAcos(widen(s.cosAlphaStar)) * widen(kDegPerRad));
  s.betaStar = store(checkedAcos(widen(s.cosBetaStar)) * widen(kDegPerRad));
  s.gammaStar = store(checkedAcos(widen(s.cosGammaStar)) * widen(kDegPerRad));

  writeSeparator(run);
  run.writeRecord("(' CELL PARAMETERS IN RECIPROCAL SPACE')");
  run.writeRecord(kThreeReals, {s.aStar, s.bStar, s.cStar});
  run.writeRecord(kThreeReals, {s.alphaStar, s.betaStar, s.gammaStar});
  run.writeRecord("(80X)");
}

}  // namespace cellan
