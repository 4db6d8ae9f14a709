// Niggli reduction of the primitive cell, after Krivy & Gruber (1976),
// Acta Cryst. A32, 297-298, steps 1 to 8, with exact comparisons.
#include <cmath>
#include <utility>

#include "cellan/files.hpp"
#include "cellan/numeric.hpp"
#include "cellan/reduction.hpp"
#include "cellan/separator.hpp"

namespace cellan {
namespace {

Wide w(float x) { return widen(x); }

// Steps 3 and 4 give xi, eta and zeta one sign: all positive when their
// product is positive, else all negative or zero. The sign is that of the
// last pass through them, for the steps that follow.
float unifySigns(NiggliForm& n) {
  const bool positive = (w(n.xi) * w(n.eta)) * w(n.zeta) > Wide(0);
  for (float* x : {&n.xi, &n.eta, &n.zeta}) *x = positive ? std::fabs(*x) : -std::fabs(*x);
  return positive ? 1.0f : -1.0f;
}

}  // namespace

NiggliForm formOf(const UnitCell& cell) {
  const Wide a = w(cell.a), b = w(cell.b), c = w(cell.c);
  NiggliForm n;
  n.A = store(a * a);
  n.B = store(b * b);
  n.C = store(c * c);
  n.xi = store(((b * c) * cos(w(degreesToRadians(cell.alpha)))) * Wide(2));
  n.eta = store(((a * c) * cos(w(degreesToRadians(cell.beta)))) * Wide(2));
  n.zeta = store(((b * a) * cos(w(degreesToRadians(cell.gamma)))) * Wide(2));
  return n;
}

// Each iteration runs the steps in order and starts again from step 1 after
// any of steps 2 and 5 to 8 acts; step 1 falls through to step 2. When an
// iteration ends with no step acting, a further pass could not act either:
// step 1 and step 2 see the order they left, steps 3 and 4 leave the signs
// as they found them, and steps 5 to 8 see the same values. So the first
// such iteration ends the reduction.
ExactNiggliReduction reduceForm(NiggliForm start) {
  ExactNiggliReduction r{start};
  NiggliForm& n = r.form;
  for (;;) {
    if (r.steps > kNiggliStepLimit) {
      r.end = ReductionEnd::ClosedLoop;
      return r;
    }

    // Step 1
    if (n.A > n.B || (w(n.A) - w(n.B) == Wide(0) && std::fabs(n.xi) > std::fabs(n.eta))) {
      std::swap(n.A, n.B);
      std::swap(n.xi, n.eta);
      ++r.steps;
    }
    // Step 2
    if (n.B > n.C || (w(n.B) - w(n.C) == Wide(0) && std::fabs(n.eta) > std::fabs(n.zeta))) {
      std::swap(n.B, n.C);
      std::swap(n.eta, n.zeta);
      ++r.steps;
      continue;
    }
    // Steps 3 and 4
    const Wide sign = w(unifySigns(n));
    const Wide A = w(n.A), B = w(n.B), C = w(n.C), xi = w(n.xi), eta = w(n.eta), zeta = w(n.zeta);
    const Wide two = Wide(2);

    // Step 5
    if (fabs(xi) > B || (xi - B == Wide(0) && eta * two < zeta) || (xi + B == Wide(0) && zeta < Wide(0))) {
      n.C = store((B - xi * sign) + C);
      n.eta = store(eta - zeta * sign);
      n.xi = store(xi - (B * sign) * two);
      ++r.steps;
      continue;
    }
    // Step 6
    if (fabs(eta) > A || (eta - A == Wide(0) && xi * two < zeta) || (eta + A == Wide(0) && zeta < Wide(0))) {
      n.C = store((A - eta * sign) + C);
      n.xi = store(xi - zeta * sign);
      n.eta = store(eta - (A * sign) * two);
      ++r.steps;
      continue;
    }
    // Step 7
    if (fabs(zeta) > A || (zeta - A == Wide(0) && xi * two < eta) || (zeta + A == Wide(0) && eta < Wide(0))) {
      n.B = store((A - zeta * sign) + B);
      n.xi = store(xi - eta * sign);
      n.zeta = store(zeta - (A * sign) * two);
      ++r.steps;
      continue;
    }
    // Step 8
    const Wide T = (((A + B) + xi) + eta) + zeta;
    if (T < Wide(0) || (T == Wide(0) && (A + eta) * two + zeta > Wide(0))) {
      n.C = store(((((A + B) + C) + xi) + eta) + zeta);
      n.xi = store(((B * two) + xi) + zeta);
      n.eta = store(((A * two) + eta) + zeta);
      ++r.steps;
      continue;
    }
    r.end = ReductionEnd::Reduced;
    return r;
  }
}

ReducedCell reduceToNiggli(ReportFile& report, const UnitCell& primitive) {
  report.writeRecord("(80X)");
  report.writeRecord("(80X)");
  writeSeparator(report);
  report.writeRecord("('   >>>  DETERMINATION OF THE NIGGLI CELL  <<<',/)");

  ReducedCell result;
  result.reduction = reduceForm(formOf(primitive));
  const NiggliForm& n = result.reduction.form;
  const bool closedLoop = result.reduction.end == ReductionEnd::ClosedLoop;
  if (closedLoop) {
    report.writeRecord("(' WARNING : THE CALCULATIONS ARE RUNNING IN CLOSED LOOP')");
    report.writeRecord("(' PLEASE CHECK YOUR DATA ')");
    report.writeRecord("(' PARAMETERS OF THE LAST CALCULATED UNIT CELL ')");
  }

  // The report's matrix holds bc cos(alpha), ac cos(beta), ab cos(gamma).
  const float halfXi = store(w(n.xi) / Wide(2));
  const float halfEta = store(w(n.eta) / Wide(2));
  const float halfZeta = store(w(n.zeta) / Wide(2));
  constexpr const char* kThree = "(5X,F9.4,3X,F9.4,3X,F9.4)";
  report.writeRecord("(80X)");
  report.writeRecord("(80X)");
  if (!closedLoop) report.writeRecord("(' MATRIX REPRESENTATION OF THE NIGGLI CELL ')");
  report.writeRecord("(80X)");
  report.writeRecord(kThree, {n.A, n.B, n.C});
  report.writeRecord(kThree, {halfXi, halfEta, halfZeta});
  report.writeRecord("(80X)");
  report.writeRecord("(80X)");
  report.writeRecord("(' UNIT CELL PARAMETERS OF THE NIGGLI UNIT CELL ')");

  UnitCell& cell = result.cell;
  cell.a = store(checkedSqrt(w(n.A)));
  cell.b = store(checkedSqrt(w(n.B)));
  cell.c = store(checkedSqrt(w(n.C)));
  report.writeRecord(kThree, {cell.a, cell.b, cell.c});

  cell.alpha = store(checkedAcos(divide(w(halfXi), w(cell.b) * w(cell.c))) * w(kDegPerRad));
  cell.beta = store(checkedAcos(divide(w(halfEta), w(cell.c) * w(cell.a))) * w(kDegPerRad));
  cell.gamma = store(checkedAcos(divide(w(halfZeta), w(cell.a) * w(cell.b))) * w(kDegPerRad));
  report.writeRecord(kThree, {cell.alpha, cell.beta, cell.gamma});

  result.metric = metricOf(cell, CosineRule::OfDegrees);
  result.volume = cellVolume(cell);
  report.writeRecord("(' CELL VOLUME = ',F10.3,' A**3 ')", {result.volume});
  writeSeparator(report);
  return result;
}

}  // namespace cellan
