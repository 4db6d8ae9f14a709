// sin, cos, asin and acos of the software extended format, correctly rounded
// to nearest on the 64-bit significand.
//
// Ziv's strategy (Ziv 1991; Muller, "Elementary Functions", ch. 12): a fast
// evaluation in double-double arithmetic, about 100 bits, with a rigorous
// bound on its error; when every value within the bound rounds to the same
// 64-bit number, that number is the correctly rounded result. Otherwise, and
// for arguments outside the fast path's range, MPFR evaluates the function
// at precision 64 inside the x87 exponent range: with that range,
// mpfr_check_range and mpfr_subnormalize give the same single rounding that
// a denormal x87 result gets (MPFR manual, "Exception Related Functions").
//
// stdint.h before mpfr.h declares MPFR's uintmax_t functions, which carry
// the 64-bit significand on every platform (unsigned long has 32 bits in
// WebAssembly).
#include <stdint.h>
#include <mpfr.h>

#include <climits>
#include <cmath>
#include <mutex>

#include "cellan/soft_extended.hpp"
#include "double_double.hpp"

namespace cellan::soft {
namespace {

static_assert(sizeof(uintmax_t) * CHAR_BIT == 64, "the significand goes to MPFR as one uintmax_t");

// MPFR writes a value as m x 2^e with m in [1/2, 1): the largest x87 value
// is just below 2^16384, the smallest denormal 2^-16445 = 1/2 x 2^-16444.
constexpr mpfr_exp_t kMinExponent = -16444;
constexpr mpfr_exp_t kMaxExponent = 16384;
constexpr mpfr_prec_t kPrecision = 64;

void toMpfr(mpfr_ptr out, Extended x) {
  if (isZero(x)) {
    mpfr_set_zero(out, signOf(x) ? -1 : 1);
    return;
  }
  if (isInf(x)) {
    mpfr_set_inf(out, signOf(x) ? -1 : 1);
    return;
  }
  const Unpacked u = unpack(x);
  mpfr_set_uj_2exp(out, u.significand, u.exponent, MPFR_RNDN);  // exact: 64 bits
  if (u.negative) mpfr_neg(out, out, MPFR_RNDN);
}

Extended fromMpfr(mpfr_srcptr y) {
  if (mpfr_nan_p(y)) return kIndefinite;
  if (mpfr_inf_p(y)) return signedInfinity(mpfr_signbit(y) != 0);
  if (mpfr_zero_p(y)) return signedZero(mpfr_signbit(y) != 0);
  MPFR_DECL_INIT(scaled, kPrecision);
  const mpfr_exp_t e = mpfr_get_exp(y);
  mpfr_mul_2si(scaled, y, kPrecision - e, MPFR_RNDN);  // an integer below 2^64
  mpfr_abs(scaled, scaled, MPFR_RNDN);
  const std::uint64_t significand = mpfr_get_uj(scaled, MPFR_RNDN);
  // Already on the x87 grid, so this packs without rounding.
  return packRounded(mpfr_signbit(y) != 0, significand, static_cast<int>(e - kPrecision));
}

using MpfrFunction = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

// MPFR's exponent range and its constant caches belong to the calling thread
// when MPFR is built with thread-local storage (Debian's is, and so are the
// usual builds: mpfr_buildopt_tls_p). Without it they are the process's, and
// the evaluations that use them take turns, so that runs on several threads
// still get the same results.
class MpfrTurn {
 public:
  MpfrTurn() : lock_(mutex(), std::defer_lock) {
    if (!perThread()) lock_.lock();
  }

 private:
  static bool perThread() {
    static const bool tls = mpfr_buildopt_tls_p() != 0;
    return tls;
  }
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  std::unique_lock<std::mutex> lock_;
};

Extended evaluate(MpfrFunction f, Extended x) {
  if (isNaN(x)) return quieted(x);
  const MpfrTurn turn;
  MPFR_DECL_INIT(argument, kPrecision);
  MPFR_DECL_INIT(result, kPrecision);
  toMpfr(argument, x);
  const mpfr_exp_t savedMin = mpfr_get_emin(), savedMax = mpfr_get_emax();
  mpfr_set_emin(kMinExponent);
  mpfr_set_emax(kMaxExponent);
  int ternary = f(result, argument, MPFR_RNDN);
  ternary = mpfr_check_range(result, ternary, MPFR_RNDN);
  mpfr_subnormalize(result, ternary, MPFR_RNDN);
  mpfr_set_emin(savedMin);
  mpfr_set_emax(savedMax);
  return fromMpfr(result);
}

// ---------------------------------------------------------------------------
// The fast path.

using dd::DD;

// A double-double nearest to an MPFR value of higher precision.
DD nearestDD(mpfr_srcptr v) {
  MPFR_DECL_INIT(rest, 256);
  const double hi = mpfr_get_d(v, MPFR_RNDN);
  mpfr_sub_d(rest, v, hi, MPFR_RNDN);
  return {hi, mpfr_get_d(rest, MPFR_RNDN)};
}

// The Taylor coefficients (-1)^k/(2k+1)! and (-1)^k/(2k)!, and pi/2 in
// three parts for the Cody-Waite reduction (Cody and Waite 1980): the first
// of 30 bits, so that k times it is exact for every k the fast path takes.
constexpr int kTerms = 14;
struct Constants {
  DD sine[kTerms];
  DD cosine[kTerms];
  double halfPi1, halfPi2, halfPi3;
};

const Constants& constants() {
  static const Constants c = [] {
    const MpfrTurn turn;
    Constants k{};
    MPFR_DECL_INIT(term, 256);
    mpfr_set_ui(term, 1, MPFR_RNDN);
    for (int n = 0; n < 2 * kTerms; ++n) {
      if (n > 0) mpfr_div_ui(term, term, static_cast<unsigned long>(n), MPFR_RNDN);
      DD v = nearestDD(term);
      if ((n / 2) % 2 == 1) v = dd::negate(v);
      if (n % 2 == 0) k.cosine[n / 2] = v;
      else k.sine[n / 2] = v;
    }
    MPFR_DECL_INIT(halfPi, 256);
    MPFR_DECL_INIT(part, 30);
    mpfr_const_pi(halfPi, MPFR_RNDN);
    mpfr_div_2ui(halfPi, halfPi, 1, MPFR_RNDN);
    mpfr_set(part, halfPi, MPFR_RNDN);
    k.halfPi1 = mpfr_get_d(part, MPFR_RNDN);
    mpfr_sub(halfPi, halfPi, part, MPFR_RNDN);
    k.halfPi2 = mpfr_get_d(halfPi, MPFR_RNDN);
    mpfr_sub_d(halfPi, halfPi, k.halfPi2, MPFR_RNDN);
    k.halfPi3 = mpfr_get_d(halfPi, MPFR_RNDN);
    return k;
  }();
  return c;
}

// A value known to within `error` (absolute): the true value lies in
// [value - error, value + error].
struct Enclosure {
  DD value;
  double error;
};

// The exact double-double of a zero or of x with |x| in [2^-900, 2^900].
bool toDD(Extended x, DD& out) {
  if (isZero(x)) {
    out = DD{};
    return true;
  }
  if (isNaN(x) || isInf(x)) return false;
  const Unpacked u = unpack(x);
  if (u.exponent < -960 || u.exponent > 830) return false;
  const double hi = std::ldexp(static_cast<double>(u.significand >> 11), u.exponent + 11);
  const double lo = std::ldexp(static_cast<double>(u.significand & 0x7FF), u.exponent);
  out = u.negative ? DD{-hi, -lo} : DD{hi, lo};
  return true;
}

// The 64-bit rounding of a value inside `e`, when every value there has the
// same rounding (rounding is monotonic, so the two ends decide).
bool roundEnclosure(Enclosure e, Extended& out) {
  DD v = e.value;
  if (!(v.hi != 0) || !std::isfinite(v.hi) || !std::isfinite(e.error)) return false;
  const bool negative = v.hi < 0;
  if (negative) v = dd::negate(v);
  // value x 2^scale as an integer below 2^116: hi's 53 bits on top of
  // bit 63, lo (|lo| <= ulp(hi)/2, below 2^62) truncated to an integer.
  const int scale = 115 - std::ilogb(v.hi);
  if (scale < -16000 || scale > 16000) return false;
  const auto high = static_cast<std::uint64_t>(std::ldexp(v.hi, scale - 63));
  const double lowScaled = std::trunc(std::ldexp(v.lo, scale));
  const double errorScaled = std::ldexp(e.error, scale);
  if (!(errorScaled < 0x1p60)) return false;
  const auto low = static_cast<std::int64_t>(lowScaled);
  const auto slack = static_cast<std::uint64_t>(errorScaled) + 2;  // + the truncations
  const U128 center = (U128{high} << 63) + static_cast<U128>(static_cast<__int128>(low));
  const Extended below = packRounded(negative, center - slack, -scale);
  const Extended above = packRounded(negative, center + slack, -scale);
  if (below.significand != above.significand || below.signExponent != above.signExponent) return false;
  out = below;
  return true;
}

// sin and cos of r, |r| <= pi/4 + 2^-40, by their Taylor series to the
// term of degree 27 (the first omitted term is below 2^-107 there).
void sinCosKernel(DD r, DD& s, DD& c) {
  const Constants& k = constants();
  const DD z = dd::multiply(r, r);
  DD ps = k.sine[kTerms - 1], pc = k.cosine[kTerms - 1];
  for (int i = kTerms - 2; i >= 0; --i) {
    ps = dd::add(dd::multiply(ps, z), k.sine[i]);
    pc = dd::add(dd::multiply(pc, z), k.cosine[i]);
  }
  s = dd::multiply(ps, r);
  c = pc;
}

// Error bound of one result of sinCos below: relative, from the kernel's
// some 30 double-double operations (each below 2^-104) and the series'
// truncation, with a wide margin; absolute, from the reduction (pi/2 known
// to 2^-136 times k <= 16, and the reduced argument's own rounding, which is
// relative to r and so to the result).
double sinCosError(DD y) { return std::fabs(y.hi) * 0x1p-90 + 0x1p-125; }

// sin x and cos x for |x| <= 16.
bool sinCos(DD x, Enclosure& s, Enclosure& c) {
  if (!(std::fabs(x.hi) <= 16.0)) return false;
  const Constants& k = constants();
  const double n = std::nearbyint(x.hi * 0.63661977236758138);  // 2/pi, only a guess of the quadrant
  DD r = dd::add(x, dd::negate(dd::twoProduct(n, k.halfPi1)));
  r = dd::add(r, dd::negate(dd::twoProduct(n, k.halfPi2)));
  r = dd::add(r, dd::negate(dd::twoProduct(n, k.halfPi3)));
  if (!(std::fabs(r.hi) <= 0.7854 + 0x1p-40)) return false;
  DD sr, cr;
  sinCosKernel(r, sr, cr);
  switch (static_cast<int>(n) & 3) {
    case 0: s.value = sr; c.value = cr; break;
    case 1: s.value = cr; c.value = dd::negate(sr); break;
    case 2: s.value = dd::negate(sr); c.value = dd::negate(cr); break;
    default: s.value = dd::negate(cr); c.value = sr; break;
  }
  s.error = sinCosError(s.value);
  c.error = sinCosError(c.value);
  return true;
}

// One Newton step for y with f(y) = x from a double seed y0, where f is sin
// (asin) or cos (acos) and g = |f'| is cos or sin, bounded away from 0 on
// the fast path. With d0 = y0 - y, f(y0) - x = f'(xi) d0 for some xi between,
// and the step y1 = y0 - (f(y0) - x)/f'(y0) leaves |y1 - y| <= d0^2 / g
// (since |f'(xi) - f'(y0)| <= |d0|), plus the evaluation errors: the error
// of f(y0) and of f'(y0) over g, the double quotient and the final sum.
bool newtonStep(double y0, DD x, bool isSine, Enclosure& out) {
  DD seed{y0, 0};
  Enclosure s, c;
  if (!sinCos(seed, s, c)) return false;
  const Enclosure& f = isSine ? s : c;
  const Enclosure& derivative = isSine ? c : s;
  // f'(y) is cos y for sin, -sin y for cos.
  const double slope = isSine ? derivative.value.hi : -derivative.value.hi;
  const double g = std::fabs(slope) - derivative.error - 0x1p-40;
  if (!(g > 0x1p-7)) return false;
  const DD residual = dd::add(f.value, dd::negate(x));
  const double rho = std::fabs(residual.hi) * (1 + 0x1p-50) + f.error;
  const double d0 = rho / g * (1 + 0x1p-50);
  if (!(d0 < 0x1p-40)) return false;
  const double q = -residual.hi / slope;
  out.value = dd::add(seed, DD{q, 0});
  const double error = d0 * d0 / g + f.error / g + rho * derivative.error / (g * g) + std::fabs(q) * 0x1p-50 +
                       std::fabs(out.value.hi) * 0x1p-103;
  out.error = error * 2;  // for the rounding of this sum itself
  return true;
}

bool fastSine(Extended x, bool cosineWanted, Extended& out) {
  DD v;
  Enclosure s, c;
  if (!toDD(x, v) || !sinCos(v, s, c)) return false;
  return roundEnclosure(cosineWanted ? c : s, out);
}

bool fastArc(Extended x, bool arcSineWanted, Extended& out) {
  DD v;
  if (!toDD(x, v) || !(std::fabs(v.hi) <= 0.9999)) return false;
  const double seed = arcSineWanted ? std::asin(v.hi) : std::acos(v.hi);
  Enclosure y;
  if (!newtonStep(seed, v, arcSineWanted, y)) return false;
  return roundEnclosure(y, out);
}

}  // namespace

// sin and asin of a zero are that zero, sign included.
Extended sine(Extended x) {
  if (isZero(x)) return x;
  Extended y;
  return fastSine(x, false, y) ? y : evaluate(mpfr_sin, x);
}
Extended cosine(Extended x) {
  Extended y;
  return fastSine(x, true, y) ? y : evaluate(mpfr_cos, x);
}
Extended arcSine(Extended x) {
  if (isZero(x)) return x;
  Extended y;
  return fastArc(x, true, y) ? y : evaluate(mpfr_asin, x);
}
Extended arcCosine(Extended x) {
  Extended y;
  return fastArc(x, false, y) ? y : evaluate(mpfr_acos, x);
}

}  // namespace cellan::soft
