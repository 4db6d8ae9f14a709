// Angles in degrees without the platform's libm. The angle is reduced in
// degrees, where the reduction by a multiple of 90 is exact (x - 90k for
// |x - 90k| <= 45 with k <= 2 by Sterbenz's lemma, as deck angles are), and
// only the reduced angle, at most 45 degrees or pi/4, is turned into
// radians; sin and cos are then their Taylor series, whose omitted terms lie
// below 1e-18 there. acos goes over to asin of at most 1/2 by the half-angle
// formulas, and asin is its series, whose terms fall by 1/4 each.
#include "cellan/lattice/degrees.hpp"

#include <array>
#include <cmath>
#include <limits>

namespace cellan::lattice {

namespace {

// pi / 180 and 180 / pi, the doubles nearest to them.
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.29577951308232;

// sin and cos of |u| <= pi/4 by Horner's rule on their Taylor series to the
// term u^21 (sin) and u^20 (cos): the next term is below 2e-19.
double sinSeries(double u) {
  const double u2 = u * u;
  double s = 0;
  for (int n = 21; n >= 3; n -= 2) s = (s + 1) * u2 / (-(n - 1.0) * n);  // 1 - u2/(n(n-1)) (...)
  return u * (1 + s);
}

double cosSeries(double u) {
  const double u2 = u * u;
  double s = 0;
  for (int n = 20; n >= 2; n -= 2) s = (s + 1) * u2 / (-(n - 1.0) * n);
  return 1 + s;
}

// asin z for 0 <= z <= 1/2: sum of (2n)! / (4^n n!^2 (2n+1)) z^(2n+1); at
// z = 1/2 the term of n = 26 is below 1e-17 of the sum.
constexpr int kAsinTerms = 30;
constexpr std::array<double, kAsinTerms> asinCoefficients() {
  std::array<double, kAsinTerms> c{};
  double ratio = 1;  // (2n)! / (4^n n!^2)
  for (int n = 0; n < kAsinTerms; ++n) {
    c[n] = ratio / (2 * n + 1);
    ratio = ratio * (2 * n + 1) / (2 * n + 2);
  }
  return c;
}
constexpr std::array<double, kAsinTerms> kAsin = asinCoefficients();

double asinSeries(double z) {
  const double z2 = z * z;
  double s = 0;
  for (int n = kAsinTerms - 1; n >= 1; --n) s = (s + kAsin[n]) * z2;
  return z + z * s;
}

}  // namespace

double cosDeg(double degrees) {
  double x = degrees < 0 ? -degrees : degrees;  // cos is even
  if (!(x < 1e15)) return std::numeric_limits<double>::quiet_NaN();
  // x = 360 m + r, 0 <= r < 360; exact when x is below 2^53 / 360
  const double m = std::floor(x / 360);
  x -= 360 * m;
  if (x < 0) x += 360;
  if (x >= 360) x -= 360;
  const double k = std::floor(x / 90 + 0.5);  // the nearest multiple of 90, 0 to 4
  const double t = (x - 90 * k) * kRadiansPerDegree;
  switch (static_cast<int>(k) % 4) {
    case 0: return cosSeries(t);
    case 1: return t == 0 ? 0.0 : -sinSeries(t);
    case 2: return -cosSeries(t);
    default: return t == 0 ? 0.0 : sinSeries(t);
  }
}

double acosDeg(double x) {
  if (std::isnan(x)) return x;
  if (x >= 1) return 0;
  if (x <= -1) return 180;
  if (x == 0) return 90;
  if (x > 0.5) return 2 * asinSeries(std::sqrt((1 - x) / 2)) * kDegreesPerRadian;   // 1 - x exact
  if (x < -0.5) return 180 - 2 * asinSeries(std::sqrt((1 + x) / 2)) * kDegreesPerRadian;
  return 90 - asinSeries(x) * kDegreesPerRadian;
}

double cubeRoot(double x) {
  if (!(x > 0) || std::isinf(x)) return x;
  int exponent = 0;
  const double m = std::frexp(x, &exponent);  // x = m 2^e, 1/2 <= m < 1
  // start within a factor 2^(1/3) of the root, from above after one step
  const int third = exponent >= 0 ? exponent / 3 : -((-exponent + 2) / 3);
  double y = std::ldexp(m + 0.5, third + 1);
  for (int i = 0; i < 60; ++i) {
    const double next = y - (y - x / (y * y)) / 3;
    if (!(next < y)) break;  // Newton from above decreases until rounding stops it
    y = next;
  }
  return y;
}

}  // namespace cellan::lattice
