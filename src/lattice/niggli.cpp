// The Niggli reduction of Krivy & Gruber (1976), steps 1 to 8, with the
// tolerance the crystallographic libraries use, and the Buerger and Niggli
// conditions of International Tables A, 9.2.2.
#include "cellan/lattice/niggli.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "cellan/lattice/degrees.hpp"

namespace cellan::lattice {

namespace {

// "Within epsilon": x = y when |x - y| <= e, x < y when x < y - e.
struct Tolerance {
  double e;
  bool lt(double x, double y) const { return x < y - e; }
  bool gt(double x, double y) const { return lt(y, x); }
  bool eq(double x, double y) const { return !lt(x, y) && !lt(y, x); }
  bool le(double x, double y) const { return !gt(x, y); }
};

// Both sign types of a normalised form (Krivy & Gruber 1976, steps 3 and 4):
// type I has xi, eta, zeta all positive, type II all non-positive.
bool isTypeII(const TolerantG6& g, const Tolerance& t) { return t.le(g.xi, 0) && t.le(g.eta, 0) && t.le(g.zeta, 0); }

// The predicates accept a form that lies within epsilon of a reduced one: a
// term within epsilon of 0 may count as positive or as 0.
bool isTypeIWithin(const TolerantG6& g, const Tolerance& t) { return g.xi > -t.e && g.eta > -t.e && g.zeta > -t.e; }

int signOf(double x) { return x < 0 ? -1 : 1; }

IntMatrix rows(int a0, int a1, int a2, int b0, int b1, int b2, int c0, int c1, int c2) {
  return {{{{a0, a1, a2}, {b0, b1, b2}, {c0, c1, c2}}}};
}

// The form of Krivy & Gruber's steps 3 and 4, counted as they count it: how
// many of xi, eta, zeta are positive and how many are 0 within epsilon.
struct SignCount {
  int positive = 0, zero = 0;
};
SignCount signCountOf(const TolerantG6& g, const Tolerance& t) {
  SignCount s;
  for (double x : {g.xi, g.eta, g.zeta}) {
    if (t.gt(x, 0))
      ++s.positive;
    else if (!t.lt(x, 0))
      ++s.zero;
  }
  return s;
}

// Step 3 makes all three terms positive, step 4 all non-positive, each by a
// change of the signs of axes. The product xi*eta*zeta is positive (step 3)
// when all three are positive or exactly one is, none being 0. Step 4 flips
// the axes of the positive terms; when that flips an odd number, the axis of
// a zero term takes the third flip so that the determinant stays +1 (such a
// term exists: with none zero and an odd number positive, step 3 applies).
IntMatrix signChange(const TolerantG6& g, const Tolerance& t) {
  const SignCount s = signCountOf(g, t);
  const double terms[3] = {g.xi, g.eta, g.zeta};
  int f[3] = {1, 1, 1};
  if (s.positive == 3 || (s.zero == 0 && s.positive == 1)) {  // step 3
    for (int i = 0; i < 3; ++i)
      if (t.lt(terms[i], 0)) f[i] = -1;
  } else {  // step 4
    int zeroAt = -1;
    for (int i = 0; i < 3; ++i) {
      if (t.gt(terms[i], 0))
        f[i] = -1;
      else if (!t.lt(terms[i], 0))
        zeroAt = i;
    }
    if (f[0] * f[1] * f[2] < 0) f[zeroAt] = -1;
  }
  return rows(f[0], 0, 0, 0, f[1], 0, 0, 0, f[2]);
}

bool isDiagonalIdentity(const IntMatrix& m) { return m == IntMatrix::identity(); }

// One pass of steps 1 to 8: the change of basis of the first step whose
// condition holds, or none when the form is reduced.
bool nextStep(const TolerantG6& g, const Tolerance& t, IntMatrix& step) {
  // step 1: A <= B, and |xi| <= |eta| when A = B
  if (t.gt(g.A, g.B) || (t.eq(g.A, g.B) && t.gt(std::abs(g.xi), std::abs(g.eta)))) {
    step = rows(0, -1, 0, -1, 0, 0, 0, 0, -1);
    return true;
  }
  // step 2: B <= C, and |eta| <= |zeta| when B = C; then back to step 1
  if (t.gt(g.B, g.C) || (t.eq(g.B, g.C) && t.gt(std::abs(g.eta), std::abs(g.zeta)))) {
    step = rows(-1, 0, 0, 0, 0, -1, 0, -1, 0);
    return true;
  }
  // steps 3 and 4: the sign type; the pass goes on to step 5 after them
  const IntMatrix signs = signChange(g, t);
  if (!isDiagonalIdentity(signs)) {
    step = signs;
    return true;
  }
  // step 5: |xi| <= B; c' = c -+ b
  if (t.gt(std::abs(g.xi), g.B) || (t.eq(g.xi, g.B) && t.lt(2 * g.eta, g.zeta)) ||
      (t.eq(g.xi, -g.B) && t.lt(g.zeta, 0))) {
    step = rows(1, 0, 0, 0, 1, 0, 0, -signOf(g.xi), 1);
    return true;
  }
  // step 6: |eta| <= A; c' = c -+ a
  if (t.gt(std::abs(g.eta), g.A) || (t.eq(g.eta, g.A) && t.lt(2 * g.xi, g.zeta)) ||
      (t.eq(g.eta, -g.A) && t.lt(g.zeta, 0))) {
    step = rows(1, 0, 0, 0, 1, 0, -signOf(g.eta), 0, 1);
    return true;
  }
  // step 7: |zeta| <= A; b' = b -+ a
  if (t.gt(std::abs(g.zeta), g.A) || (t.eq(g.zeta, g.A) && t.lt(2 * g.xi, g.eta)) ||
      (t.eq(g.zeta, -g.A) && t.lt(g.eta, 0))) {
    step = rows(1, 0, 0, -signOf(g.zeta), 1, 0, 0, 0, 1);
    return true;
  }
  // step 8: A + B + xi + eta + zeta >= 0; c' = a + b + c
  const double sum = g.xi + g.eta + g.zeta + g.A + g.B;
  if (t.lt(sum, 0) || (t.eq(sum, 0) && t.gt(2 * (g.A + g.eta) + g.zeta, 0))) {
    step = rows(1, 0, 0, 0, 1, 0, 1, 1, 1);
    return true;
  }
  return false;
}

}  // namespace

bool isBuergerReduced(const TolerantG6& g, double epsilon) {
  const Tolerance t{epsilon};
  if (t.gt(g.A, g.B) || t.gt(g.B, g.C)) return false;
  if (t.gt(std::abs(g.xi), g.B) || t.gt(std::abs(g.eta), g.A) || t.gt(std::abs(g.zeta), g.A)) return false;
  if (isTypeIWithin(g, t)) return true;
  return isTypeII(g, t) && !t.lt(g.A + g.B + g.xi + g.eta + g.zeta, 0);
}

bool isNiggliReduced(const TolerantG6& g, double epsilon) {
  const Tolerance t{epsilon};
  if (!isBuergerReduced(g, epsilon)) return false;
  const auto implies = [](bool boundary, bool condition) { return !boundary || condition; };
  const double sum = g.A + g.B + g.xi + g.eta + g.zeta;
  return implies(t.eq(g.A, g.B), t.le(std::abs(g.xi), std::abs(g.eta))) &&
         implies(t.eq(g.B, g.C), t.le(std::abs(g.eta), std::abs(g.zeta))) &&
         implies(t.eq(g.xi, g.B), t.le(g.zeta, 2 * g.eta)) &&
         implies(t.eq(g.eta, g.A), t.le(g.zeta, 2 * g.xi)) &&
         implies(t.eq(g.zeta, g.A), t.le(g.eta, 2 * g.xi)) &&
         implies(t.eq(g.xi, -g.B), t.eq(g.zeta, 0)) &&
         implies(t.eq(g.eta, -g.A), t.eq(g.zeta, 0)) &&
         implies(t.eq(g.zeta, -g.A), t.eq(g.eta, 0)) &&
         implies(isTypeII(g, t) && t.eq(sum, 0), t.le(2 * (g.A + g.eta) + g.zeta, 0));
}

double niggliEpsilon(const TolerantG6& form) { return 1e-5 * cubeRoot(volumeOf(form)); }

TolerantNiggliReduction tolerantNiggli(const TolerantCell& cell) {
  const TolerantG6 form = g6Of(cell);
  return tolerantNiggli(form, niggliEpsilon(form));
}

namespace {

bool withinLargestEntry(const IntMatrix& m) {
  int largest = 0;
  for (const auto& row : m.m)
    for (const int x : row) largest = std::max(largest, std::abs(x));
  return largest <= kNiggliLargestEntry;
}

}  // namespace

// The form is rebuilt from the input and the accumulated integer matrix
// after every step instead of being updated by the paper's formulas, so
// that no rounding accumulates over a long reduction.
TolerantNiggliReduction tolerantNiggli(const TolerantG6& input, double epsilon) {
  const Tolerance t{epsilon};
  TolerantNiggliReduction r;
  r.epsilon = epsilon;
  r.fromInput = IntMatrix::identity();
  r.form = input;
  // A cell whose volume factor V / (abc) is below 1e-6 is flat within any
  // measurement; the rounding of a truly flat form leaves about 1e-8.
  if (!(volumeOf(input) > 1e-6 * std::sqrt(input.A * input.B * input.C))) {
    r.cell = cellOf(input);
    return r;
  }
  IntMatrix step;
  while (r.passes < kNiggliPassCap && nextStep(r.form, t, step)) {
    const IntMatrix next = step * r.fromInput;
    if (!withinLargestEntry(next)) break;  // gives up: the step is left, so it has not converged
    r.fromInput = next;
    r.form = transformed(input, r.fromInput);
    ++r.passes;
  }
  r.converged = !nextStep(r.form, t, step);
  r.cell = cellOf(r.form);
  return r;
}

}  // namespace cellan::lattice
