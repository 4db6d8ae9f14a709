// The decimal rounding of Fw.d output editing: the magnitude of a float
// times 10^d, rounded to an integer as the report's digits require.
//
// Why 16 digits first: the reports must stay byte for byte those of the
// program's reference reports (examples/*.report), which were written by a
// Fortran run-time whose F editing did not round the binary value once. It
// converted the value to a decimal string of 16 significant digits, about
// what a double carries, rounding half away from zero, and then rounded that
// string half away from zero at the d-th decimal. The two steps part from
// one correct rounding wherever digits beyond the 16th decide:
// 0.300000667572021484375 under F18.15 gives .300000667572022 (the 16-digit
// string ends in 5), where the exact value alone gives .300000667572021.
// The slow path below takes both steps on the exact expansion; the quick
// path shows that for the usual fields one integer rounding gives the same
// integer.
#pragma once

#include <cstdint>

#include "cellan/bit_cast.hpp"

namespace cellan::decimal {

// The largest d of an Fw.d element.
constexpr int kMaxDecimals = 64;
// A finite float has at most 39 integer digits; times 10^64 that is at most
// 39 + 64 digits, and one more for a carry.
constexpr int kMaxScaledDigits = 40 + kMaxDecimals;

// For any finite `value` and 0 <= decimals <= kMaxDecimals: writes the
// decimal digits of the rounded magnitude into `out` (room for
// kMaxScaledDigits), most significant first, without leading zeros ("0" for
// zero), and returns their number.
int exactScaledMagnitude(float value, int decimals, char* out);

// For zero, and for a normal `value` and decimals <= 9 when the integer part
// of |value| * 10^decimals is below 10^15: stores round(|value| *
// 10^decimals) in `scaled` and returns true. Returns false (and leaves
// `scaled` alone) for every other value. Inline: it is most of the cost of
// a report's real fields.
//
// With |value| = M * 2^e, x = |value| * 10^d is M * 10^d * 2^e exactly, and
// one integer rounding of it, half away from zero, gives what the two steps
// give, provided that the integer part of x is below 10^15 (so that the
// 16-digit step keeps at least one decimal of x) and d <= 9:
//
// * x at or above a half-integer h stays there after step one, for h has
//   one decimal and lies on the 16-digit grid, and rounding is monotone.
// * x below h could only be lifted to h by step one if it lay within half a
//   grid unit g/2 of it, with g = 10^(m-16) for 10^(m-1) <= x < 10^m. When
//   x is an integer (e + d >= 0 in powers of two) it is a whole 1/2 below h,
//   far more than g/2 <= 0.05. Otherwise x = N / 2^j with N = M * 5^d and
//   j = -e - d > 0, and h - x is a positive multiple of 1/2^j; lying within
//   g/2 needs 2^j >= 2 / g, hence N = x * 2^j >= 10^(m-1) * 2 * 10^(16-m) =
//   2 * 10^15. But N < 2^24 * 5^9, which is smaller.
//
// So the near-half case needs no test of its own. (Checked once as well,
// beside the proof: for every float the quick path takes and every d from
// 0 to 9, about 5.7e9 cases, it gives the integer of the exact path.)
static_assert((std::uint64_t{1} << 24) * 1953125u < 2000000000000000u, "2^24 * 5^9 < 2 * 10^15");
inline bool quickScaledMagnitude(float value, int decimals, std::uint64_t& scaled) {
  static constexpr std::uint32_t kPowers[10] = {1,      10,      100,      1000,      10000,
                                                100000, 1000000, 10000000, 100000000, 1000000000};
  constexpr std::uint64_t kFifteenDigits = 1000000000000000;  // 10^15
  if (decimals < 0 || decimals > 9) return false;
  const auto bits = cellan::bit_cast<std::uint32_t>(value);
  if ((bits & 0x7fffffff) == 0) {
    scaled = 0;
    return true;
  }
  const int biased = static_cast<int>((bits >> 23) & 0xff);
  if (biased == 0 || biased == 0xff) return false;  // subnormal, not finite
  const std::uint64_t product = static_cast<std::uint64_t>((bits & 0x7fffff) | 0x800000) * kPowers[decimals];
  const int e = biased - 150;  // |value| = mantissa * 2^e
  if (e >= 0) {
    if (e > 9 || (product << e) >= kFifteenDigits) return false;
    scaled = product << e;
    return true;
  }
  if (e < -63) return false;
  const int k = -e;
  const std::uint64_t whole = product >> k;
  if (whole >= kFifteenDigits) return false;
  const std::uint64_t rest = product & ((std::uint64_t{1} << k) - 1);
  scaled = whole + (rest >= (std::uint64_t{1} << (k - 1)) ? 1 : 0);
  return true;
}

}  // namespace cellan::decimal
