// The decimal rounding of Fw.d output editing: the magnitude of a float
// times 10^d, rounded to an integer as the report's digits require.
//
// The reports this program must reproduce byte for byte come from a
// run-time library that did not round the binary value once. It first
// converted the value to a decimal string of 16 significant digits (the
// precision of its double-precision conversion, rounded half away from zero)
// and then rounded that string half away from zero at the d-th decimal.
// The two steps differ from one correct rounding whenever digits beyond the
// 16th decide: 0.300000667572021484375 under F18.15 gives .300000667572022
// (the 16-digit string ends in 5), where the exact value alone would give
// .300000667572021. The slow path below takes both steps on the exact
// expansion; the quick path proves, for the usual fields, that one integer
// rounding gives the same integer.
#pragma once

#include <cstdint>

namespace cellan::decimal {

// The largest d of an Fw.d element.
constexpr int kMaxDecimals = 64;
// A finite float has at most 39 integer digits; times 10^64 that is at most
// 39 + 64 digits, and one more for a carry.
constexpr int kMaxScaledDigits = 40 + kMaxDecimals;

// For zero, and for a normal `value` and decimals <= 9 when the integer part
// of |value| * 10^decimals is below 10^15: stores round(|value| * 10^decimals) in `scaled` and returns true.
// Returns false (and leaves `scaled` alone) for every other value.
bool quickScaledMagnitude(float value, int decimals, std::uint64_t& scaled);

// For any finite `value` and 0 <= decimals <= kMaxDecimals: writes the
// decimal digits of the rounded magnitude into `out` (room for
// kMaxScaledDigits), most significant first, without leading zeros ("0" for
// zero), and returns their number.
int exactScaledMagnitude(float value, int decimals, char* out);

}  // namespace cellan::decimal
