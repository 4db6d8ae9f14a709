// Niggli reduction of the primitive cell, after Krivy & Gruber (1976),
// Acta Cryst. A32, 297-298, steps 1 to 8, with exact comparisons.
#include <cmath>
#include <utility>

#include "cellan/numeric.hpp"
#include "cellan/run.hpp"

namespace cellan {
namespace {

constexpr std::int32_t kStepLimit = 80;

Wide w(float x) { return widen(x); }

// One pass of iterations; returns when no step acts (true) or when the
// guard fires (false).
bool reductionPass(RunState& s) {
  NiggliForm& n = s.niggli;
  for (;;) {
    if (s.niggliSteps > kStepLimit) return false;  // G

    // Step 1
    if (n.A > n.B || (w(n.A) - w(n.B) == Wide(0) && fabs(n.xi) > fabs(n.eta))) {
      std::swap(n.A, n.B);
      std::swap(n.xi, n.eta);
      ++s.niggliSteps;
    }
    // Step 2
    if (n.B > n.C || (w(n.B) - w(n.C) == Wide(0) && fabs(n.eta) > fabs(n.zeta))) {
      std::swap(n.B, n.C);
      std::swap(n.eta, n.zeta);
      ++s.niggliSteps;
      continue;
    }
    // Steps 3 and 4: a common sign for xi, eta, zeta.
    if ((w(n.xi) * w(n.eta)) * w(n.zeta) > Wide(0)) {
      n.xi = fabs(n.xi);
      n.eta = fabs(n.eta);
      n.zeta = fabs(n.zeta);
      s.niggliSign = 1.0f;
    } else {
      n.xi = -fabs(n.xi);
      n.eta = -fabs(n.eta);
      n.zeta = -fabs(n.zeta);
      s.niggliSign = -1.0f;
    }
    const Wide sign = w(s.niggliSign);
    const Wide A = w(n.A), B = w(n.B), C = w(n.C), xi = w(n.xi), eta = w(n.eta), zeta = w(n.zeta);

    // Step 5
    if (fabs(xi) > B || (xi - B == Wide(0) && eta * Wide(2) < zeta) || (xi + B == Wide(0) && zeta < Wide(0))) {
      n.C = store((B - xi * sign) + C);
      n.eta = store(eta - zeta * sign);
      n.xi = store(xi - (B * sign) * Wide(2));
      ++s.niggliSteps;
      continue;
    }
    // Step 6
    if (fabs(eta) > A || (eta - A == Wide(0) && xi * Wide(2) < zeta) || (eta + A == Wide(0) && zeta < Wide(0))) {
      n.C = store((A - eta * sign) + C);
      n.xi = store(xi - zeta * sign);
      n.eta = store(eta - (A * sign) * Wide(2));
      ++s.niggliSteps;
      continue;
    }
    // Step 7
    if (fabs(zeta) > A || (zeta - A == Wide(0) && xi * Wide(2) < eta) || (zeta + A == Wide(0) && eta < Wide(0))) {
      n.B = store((A - zeta * sign) + B);
      n.xi = store(xi - eta * sign);
      n.zeta = store(zeta - (A * sign) * Wide(2));
      ++s.niggliSteps;
      continue;
    }
    // Step 8
    const Wide T = (((A + B) + xi) + eta) + zeta;
    if (T < Wide(0) || (T == Wide(0) && (A + eta) * Wide(2) + zeta > Wide(0))) {
      n.C = store(((((A + B) + C) + xi) + eta) + zeta);
      n.xi = store(((B * Wide(2)) + xi) + zeta);
      n.eta = store(((A * Wide(2)) + eta) + zeta);
      ++s.niggliSteps;
      continue;
    }
    return true;  // E
  }
}

}  // namespace

void reduceToNiggli(Run& run) {
  RunState& s = run.state;
  UnitCell& cell = s.cell;
  run.writeRecord("(80X)");
  run.writeRecord("(80X)");
  s.niggliPass = 1;
  writeSeparator(run);
  run.writeRecord("('   >>>  DETERMINATION OF THE NIGGLI CELL  <<<',/)");

  cell.alpha = degreesToRadians(cell.alpha);
  cell.beta = degreesToRadians(cell.beta);
  cell.gamma = degreesToRadians(cell.gamma);
  NiggliForm& n = s.niggli;
  n.A = store(w(cell.a) * w(cell.a));
  n.B = store(w(cell.b) * w(cell.b));
  n.C = store(w(cell.c) * w(cell.c));
  n.xi = store(((w(cell.b) * w(cell.c)) * cos(w(cell.alpha))) * Wide(2));
  n.eta = store(((w(cell.a) * w(cell.c)) * cos(w(cell.beta))) * Wide(2));
  n.zeta = store(((w(cell.b) * w(cell.a)) * cos(w(cell.gamma))) * Wide(2));
  s.niggliSteps = 0;

  // A pass that ends normally is checked by a second one, which ends in its
  // first iteration; the guard ends the reduction in either pass.
  bool closedLoop = false;
  for (;;) {
    if (!reductionPass(s)) {
      closedLoop = true;
      break;
    }
    if (s.niggliPass != 1) break;
    s.niggliPass = 2;
    s.niggliSteps = 1;
  }
  if (closedLoop) {
    run.writeRecord("(' WARNING : THE CALCULATIONS ARE RUNNING IN CLOSED LOOP')");
    run.writeRecord("(' PLEASE CHECK YOUR DATA ')");
    run.writeRecord("(' PARAMETERS OF THE LAST CALCULATED UNIT CELL ')");
  }

  n.xi = store(w(n.xi) / Wide(2));
  n.eta = store(w(n.eta) / Wide(2));
  n.zeta = store(w(n.zeta) / Wide(2));
  constexpr const char* kThree = "(5X,F9.4,3X,F9.4,3X,F9.4)";
  run.writeRecord("(80X)");
  run.writeRecord("(80X)");
  if (s.niggliSteps <= kStepLimit) run.writeRecord("(' MATRIX REPRESENTATION OF THE NIGGLI CELL ')");
  run.writeRecord("(80X)");
  run.writeRecord(kThree, {n.A, n.B, n.C});
  run.writeRecord(kThree, {n.xi, n.eta, n.zeta});
  run.writeRecord("(80X)");
  run.writeRecord("(80X)");
  run.writeRecord("(' UNIT CELL PARAMETERS OF THE NIGGLI UNIT CELL ')");

  n.A = store(checkedSqrt(w(n.A)));
  n.B = store(checkedSqrt(w(n.B)));
  n.C = store(checkedSqrt(w(n.C)));
  run.writeRecord(kThree, {n.A, n.B, n.C});

  const float alpha = store(checkedAcos(divide(w(n.xi), w(n.B) * w(n.C))) * w(kDegPerRad));
  const float beta = store(checkedAcos(divide(w(n.eta), w(n.C) * w(n.A))) * w(kDegPerRad));
  const float gamma = store(checkedAcos(divide(w(n.zeta), w(n.A) * w(n.B))) * w(kDegPerRad));
  run.writeRecord(kThree, {alpha, beta, gamma});

  s.cosAlpha = store(cos(w(alpha) / w(kDegPerRad)));
  s.cosBeta = store(cos(w(beta) / w(kDegPerRad)));
  s.cosGamma = store(cos(w(gamma) / w(kDegPerRad)));

  cell.a = n.A;
  cell.b = n.B;
  cell.c = n.C;
  s.cellAnglesDeg = {alpha, beta, gamma};
  cell.alpha = degreesToRadians(alpha);
  cell.beta = degreesToRadians(beta);
  cell.gamma = degreesToRadians(gamma);
  computeCellVolume(s);
  run.writeRecord("(' CELL VOLUME = ',F10.3,' A**3 ')", {s.volume});
  writeSeparator(run);
}

}  // namespace cellan
