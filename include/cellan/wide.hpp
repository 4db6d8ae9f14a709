// The extended format in which every expression is evaluated: the x87
// format, with a 64-bit significand, a 15-bit exponent, gradual underflow
// and rounding to nearest even. A value enters only from a float or an
// integer (both exactly) and leaves only through one rounding to float, so
// no double or long double constant of the platform can slip into a result.
//
// Which implementation stands behind the class is chosen when the program is
// configured: the hardware long double on x86, the software format of
// soft_extended.hpp elsewhere (CELLAN_PORTABLE_ARITHMETIC). What the two
// share, and what not:
// - +, -, *, /, the square root, the widenings, the rounding to float and
//   the comparisons are exact or correctly rounded in both: the same bits.
// - sin, cos, asin and acos are not bit for bit the same. The software ones
//   are correctly rounded; on x86 they are the C library's sinl, cosl, asinl
//   and acosl, which are within one unit of the last significand bit and on
//   some arguments (2 to 8 in a hundred of those in the program's ranges,
//   glibc 2.36) differ from the correctly rounded value in that bit. Such a
//   difference changes a stored float only when the expression's value lies
//   within a few units of its 64th bit of a point halfway between two
//   floats. On every argument tested the floats stored agree, and so do the
//   reports (tests/soft_extended_test.cpp holds each function against MPFR
//   and, where there is an x87, against the C library as a float;
//   tests/differential compares whole runs of the two builds).
#pragma once

#include <cmath>
#include <limits>

#if CELLAN_PORTABLE_ARITHMETIC
#include "cellan/soft_extended.hpp"
#endif

namespace cellan {

#if CELLAN_PORTABLE_ARITHMETIC

class Wide {
 public:
  constexpr Wide() = default;
  constexpr explicit Wide(float x) : v_(soft::fromFloat(x)) {}
  constexpr explicit Wide(int x) : v_(soft::fromInt(x)) {}

  friend Wide operator+(Wide x, Wide y) { return Wide(soft::add(x.v_, y.v_)); }
  friend Wide operator-(Wide x, Wide y) { return Wide(soft::subtract(x.v_, y.v_)); }
  friend Wide operator*(Wide x, Wide y) { return Wide(soft::multiply(x.v_, y.v_)); }
  friend Wide operator/(Wide x, Wide y) { return Wide(soft::divide(x.v_, y.v_)); }
  Wide operator-() const { return Wide(soft::negate(v_)); }

  friend bool operator==(Wide x, Wide y) { return soft::equal(x.v_, y.v_); }
  friend bool operator!=(Wide x, Wide y) { return !soft::equal(x.v_, y.v_); }
  friend bool operator<(Wide x, Wide y) { return soft::less(x.v_, y.v_); }
  friend bool operator<=(Wide x, Wide y) { return soft::lessOrEqual(x.v_, y.v_); }
  friend bool operator>(Wide x, Wide y) { return soft::less(y.v_, x.v_); }
  friend bool operator>=(Wide x, Wide y) { return soft::lessOrEqual(y.v_, x.v_); }

  // One rounding to the nearest float, ties to even.
  float toFloat() const { return soft::toFloat(v_); }
  bool isNaN() const { return soft::isNaN(v_); }
  bool isInf() const { return soft::isInf(v_); }

  friend Wide fabs(Wide x) { return Wide(soft::absolute(x.v_)); }
  friend Wide sqrt(Wide x) { return Wide(soft::squareRoot(x.v_)); }
  friend Wide sin(Wide x) { return Wide(soft::sine(x.v_)); }
  friend Wide cos(Wide x) { return Wide(soft::cosine(x.v_)); }
  friend Wide asin(Wide x) { return Wide(soft::arcSine(x.v_)); }
  friend Wide acos(Wide x) { return Wide(soft::arcCosine(x.v_)); }

 private:
  constexpr explicit Wide(soft::Extended v) : v_(v) {}
  soft::Extended v_;
};

#else

// On x86 the hardware long double is this format.
class Wide {
 public:
  constexpr Wide() = default;
  constexpr explicit Wide(float x) : v_(x) {}
  constexpr explicit Wide(int x) : v_(x) {}

  friend Wide operator+(Wide x, Wide y) { return Wide(x.v_ + y.v_); }
  friend Wide operator-(Wide x, Wide y) { return Wide(x.v_ - y.v_); }
  friend Wide operator*(Wide x, Wide y) { return Wide(x.v_ * y.v_); }
  friend Wide operator/(Wide x, Wide y) { return Wide(x.v_ / y.v_); }
  Wide operator-() const { return Wide(-v_); }

  friend bool operator==(Wide x, Wide y) { return x.v_ == y.v_; }
  friend bool operator!=(Wide x, Wide y) { return x.v_ != y.v_; }
  friend bool operator<(Wide x, Wide y) { return x.v_ < y.v_; }
  friend bool operator<=(Wide x, Wide y) { return x.v_ <= y.v_; }
  friend bool operator>(Wide x, Wide y) { return x.v_ > y.v_; }
  friend bool operator>=(Wide x, Wide y) { return x.v_ >= y.v_; }

  // One rounding to the nearest float, ties to even.
  float toFloat() const { return static_cast<float>(v_); }
  bool isNaN() const { return std::isnan(v_); }
  bool isInf() const { return std::isinf(v_); }

  friend Wide fabs(Wide x) { return Wide(std::fabs(x.v_)); }
  friend Wide sqrt(Wide x) { return Wide(std::sqrt(x.v_)); }
  friend Wide sin(Wide x) { return Wide(std::sin(x.v_)); }
  friend Wide cos(Wide x) { return Wide(std::cos(x.v_)); }
  friend Wide asin(Wide x) { return Wide(std::asin(x.v_)); }
  friend Wide acos(Wide x) { return Wide(std::acos(x.v_)); }

 private:
  static_assert(std::numeric_limits<long double>::digits == 64,
                "the native arithmetic needs the x87 64-bit significand of long double");
  explicit Wide(long double v) : v_(v) {}
  long double v_ = 0;
};

#endif

}  // namespace cellan
