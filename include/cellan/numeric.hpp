// The arithmetic rules of the program, in one place.
//
// Every real that is kept is a float. Every expression is evaluated in the
// x87 extended format (64-bit significand) from the stored floats and rounded
// back to float when it is stored. The domain checks turn what would be a
// NaN or an infinity into an ArithmeticFailure that ends the run.
#pragma once

#include <cmath>
#include <limits>
#include <string>

namespace cellan {

using Wide = long double;
static_assert(std::numeric_limits<Wide>::digits == 64,
              "the report digits depend on the x87 64-bit significand");
static_assert(std::numeric_limits<float>::digits == 24, "float must be IEEE single");

// Degrees to radians is (x * kTwoPi) / 360, radians to degrees x * kDegPerRad:
// both single-precision constants, widened exactly.
inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kDegPerRad = 57.29578f;

// An arithmetic failure ends the run; `kind` says what went wrong
// ("domain error", "division by zero", "invalid operation", "overflow") and
// `function` names the elementary function where there is one.
struct ArithmeticFailure {
  std::string kind;
  std::string function;
  std::string detail;
};

[[noreturn]] void failArithmetic(std::string kind, std::string function, std::string detail);

inline Wide widen(float x) { return static_cast<Wide>(x); }

// Rounds to float; a finite value too large for float is an overflow, a NaN
// an invalid operation.
inline float store(Wide x) {
  const float f = static_cast<float>(x);
  if (std::isinf(f) && !std::isinf(x)) failArithmetic("overflow", "", "value too large for single precision");
  if (std::isnan(f)) failArithmetic("invalid operation", "", "result is not a number");
  return f;
}

inline Wide checkedSqrt(Wide x) {
  if (!(x >= 0)) failArithmetic("domain error", "sqrt", "argument below zero");
  return std::sqrt(x);
}

inline Wide checkedAsin(Wide x) {
  if (!(x >= -1 && x <= 1)) failArithmetic("domain error", "asin", "argument outside [-1, 1]");
  return std::asin(x);
}

inline Wide checkedAcos(Wide x) {
  if (!(x >= -1 && x <= 1)) failArithmetic("domain error", "acos", "argument outside [-1, 1]");
  return std::acos(x);
}

inline Wide divide(Wide numerator, Wide denominator) {
  if (denominator == 0) {
    if (numerator == 0 || std::isnan(numerator)) failArithmetic("invalid operation", "", "zero divided by zero");
    failArithmetic("division by zero", "", "");
  }
  return numerator / denominator;
}

inline Wide degreesToRadiansWide(float degrees) { return (widen(degrees) * widen(kTwoPi)) / 360.0L; }
inline float degreesToRadians(float degrees) { return store(degreesToRadiansWide(degrees)); }

}  // namespace cellan
