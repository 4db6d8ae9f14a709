// Double-double arithmetic: a value as the unevaluated sum hi + lo of two
// IEEE doubles with |lo| <= ulp(hi)/2, about 106 bits. The error-free
// transformations are Knuth's TwoSum, Dekker's FastTwoSum and Dekker's
// product with Veltkamp's split (Dekker 1971; Shewchuk 1997), exact in
// IEEE double arithmetic with round to nearest, no contraction into fused
// multiply-adds and no wider intermediate format.
#pragma once

#include <cfloat>

namespace cellan::soft::dd {

static_assert(FLT_EVAL_METHOD == 0, "double expressions must be evaluated in double");
static_assert(DBL_MANT_DIG == 53, "double must be IEEE double");

struct DD {
  double hi = 0;
  double lo = 0;
};

inline DD twoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// Needs |a| >= |b| (or a == 0).
inline DD fastTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

inline void split(double a, double& high, double& low) {
  const double c = 134217729.0 * a;  // 2^27 + 1
  high = c - (c - a);
  low = a - high;
}

inline DD twoProduct(double a, double b) {
  const double p = a * b;
  double ah, al, bh, bl;
  split(a, ah, al);
  split(b, bh, bl);
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

// Relative error below 2^-104 for both (Joldes, Muller, Popescu 2017,
// algorithms 6 and 12 in their accurate forms).
inline DD add(DD a, DD b) {
  DD s = twoSum(a.hi, b.hi);
  const DD t = twoSum(a.lo, b.lo);
  s = fastTwoSum(s.hi, s.lo + t.hi);
  return fastTwoSum(s.hi, s.lo + t.lo);
}

inline DD multiply(DD a, DD b) {
  DD p = twoProduct(a.hi, b.hi);
  p.lo += a.hi * b.lo + a.lo * b.hi;
  return fastTwoSum(p.hi, p.lo);
}

inline DD negate(DD a) { return {-a.hi, -a.lo}; }

}  // namespace cellan::soft::dd
