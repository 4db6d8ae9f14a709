// sin, cos, asin and acos of the software extended format, correctly rounded
// to nearest on the 64-bit significand. MPFR evaluates each one at precision
// 64 inside the x87 exponent range: with that range, mpfr_check_range and
// mpfr_subnormalize give the same single rounding that a denormal x87
// result gets (MPFR manual, "Exception Related Functions").
#include <mpfr.h>

#include <climits>

#include "cellan/soft_extended.hpp"

namespace cellan::soft {
namespace {

static_assert(sizeof(unsigned long) * CHAR_BIT == 64, "the significand goes to MPFR as one unsigned long");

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
  mpfr_set_ui_2exp(out, u.significand, u.exponent, MPFR_RNDN);  // exact: 64 bits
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
  const unsigned long significand = mpfr_get_ui(scaled, MPFR_RNDN);
  // Already on the x87 grid, so this packs without rounding.
  return packRounded(mpfr_signbit(y) != 0, significand, static_cast<int>(e - kPrecision));
}

using MpfrFunction = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

Extended evaluate(MpfrFunction f, Extended x) {
  if (isNaN(x)) return quieted(x);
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

}  // namespace

Extended sine(Extended x) { return evaluate(mpfr_sin, x); }
Extended cosine(Extended x) { return evaluate(mpfr_cos, x); }
Extended arcSine(Extended x) { return evaluate(mpfr_asin, x); }
Extended arcCosine(Extended x) { return evaluate(mpfr_acos, x); }

}  // namespace cellan::soft
