// The arithmetic rules of the program, in one place.
//
// Every real that is kept is a float. Every expression is evaluated in the
// x87 extended format (`Wide`) from the stored floats and rounded back to
// float when it is stored. The domain checks turn what would be a NaN or an
// infinity into an ArithmeticFailure that ends the run.
#pragma once

#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include "cellan/wide.hpp"

namespace cellan {

static_assert(std::numeric_limits<float>::digits == 24 && std::numeric_limits<float>::is_iec559,
              "float must be IEEE single");

// Degrees to radians is (x * kTwoPi) / 360, radians to degrees x * kDegPerRad:
// both single-precision constants, widened exactly.
inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kDegPerRad = 57.29578f;

// What went wrong in an arithmetic failure.
enum class ArithmeticKind { DomainError, DivisionByZero, InvalidOperation, Overflow };

// The kind as the diagnostic names it: "domain error", "division by zero",
// "invalid operation", "overflow".
const char* arithmeticKindText(ArithmeticKind kind);

// An arithmetic failure ends the run; `function` names the elementary
// function where there is one.
struct ArithmeticFailure : std::exception {
  ArithmeticFailure(ArithmeticKind kind, std::string function, std::string detail)
      : kind(kind), function(std::move(function)), detail(std::move(detail)) {}
  const char* what() const noexcept override { return arithmeticKindText(kind); }

  ArithmeticKind kind;
  std::string function;
  std::string detail;
  std::string deckCause;  // the deck value to fix, where the failure has one known cause there
  const char* phase = "";  // the phase of the run it ended, once the run has named it
};

[[noreturn]] void failArithmetic(ArithmeticKind kind, std::string function, std::string detail);

// The steps of a run whose arithmetic failures can have one known cause in
// the deck.
enum class FailingStep { CellMetric, ReflectionListing, MatrixTest, MatrixTestOnReducedCell, Other };

inline Wide widen(float x) { return Wide(x); }

// Whether rounding `x` to float is a failure: a finite value too large for
// float (overflow) or a NaN (invalid operation).
inline bool storeFails(Wide x) {
  const float f = x.toFloat();
  return std::isnan(f) || (std::isinf(f) && !x.isInf());
}

// Rounds to float; a finite value too large for float is an overflow, a NaN
// an invalid operation.
inline float store(Wide x) {
  const float f = x.toFloat();
  if (std::isinf(f) && !x.isInf()) failArithmetic(ArithmeticKind::Overflow, "", "value too large for single precision");
  if (std::isnan(f)) failArithmetic(ArithmeticKind::InvalidOperation, "", "result is not a number");
  return f;
}

// Whether the checked functions below would fail for `x`, or for a
// division by `denominator`.
inline bool sqrtFails(Wide x) { return !(x >= Wide(0)); }
inline bool arcFails(Wide x) { return !(x >= Wide(-1) && x <= Wide(1)); }
inline bool divisionFails(Wide denominator) { return denominator == Wide(0); }

inline Wide checkedSqrt(Wide x) {
  if (sqrtFails(x)) failArithmetic(ArithmeticKind::DomainError, "sqrt", "argument below zero");
  return sqrt(x);
}

inline Wide checkedAsin(Wide x) {
  if (arcFails(x)) failArithmetic(ArithmeticKind::DomainError, "asin", "argument outside [-1, 1]");
  return asin(x);
}

inline Wide checkedAcos(Wide x) {
  if (arcFails(x)) failArithmetic(ArithmeticKind::DomainError, "acos", "argument outside [-1, 1]");
  return acos(x);
}

inline Wide divide(Wide numerator, Wide denominator) {
  if (divisionFails(denominator)) {
    if (numerator == Wide(0) || numerator.isNaN()) failArithmetic(ArithmeticKind::InvalidOperation, "", "zero divided by zero");
    failArithmetic(ArithmeticKind::DivisionByZero, "", "");
  }
  return numerator / denominator;
}

inline Wide degreesToRadiansWide(float degrees) { return (widen(degrees) * widen(kTwoPi)) / Wide(360); }
inline float degreesToRadians(float degrees) { return store(degreesToRadiansWide(degrees)); }

}  // namespace cellan
