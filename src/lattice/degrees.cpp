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

template <size_t N>
std::array<double, N> cosinesOf(const std::array<double, N>& degrees) {
  std::array<double, N> t{}, out{};
  std::array<int, N> quadrant{};  // k % 4, or -1 for a NaN
  for (size_t i = 0; i < N; ++i) {
    double x = degrees[i] < 0 ? -degrees[i] : degrees[i];  // cos is even
    if (!(x < 1e15)) {
      quadrant[i] = -1;
      continue;
    }
    // x = 360 m + r, 0 <= r < 360; exact when x is below 2^53 / 360
    const double m = std::floor(x / 360);
    x -= 360 * m;
    if (x < 0) x += 360;
    if (x >= 360) x -= 360;
    const double k = std::floor(x / 90 + 0.5);  // the nearest multiple of 90, 0 to 4
    t[i] = (x - 90 * k) * kRadiansPerDegree;
    quadrant[i] = static_cast<int>(k) % 4;
  }
  // sin of |u| <= pi/4 by Horner's rule on its Taylor series to the term
  // u^21, cos to u^20: the next term is below 2e-19. Both take 10 steps,
  // n = 21, 19, ..., 3 for sin and 20, 18, ..., 2 for cos.
  std::array<double, N> u2{}, s{}, first{};
  bool reduced = false;  // whether some lane has an angle off the multiples of 90
  for (size_t i = 0; i < N; ++i) {
    u2[i] = t[i] * t[i];
    first[i] = quadrant[i] == 1 || quadrant[i] == 3 ? 21.0 : 20.0;
    reduced |= t[i] != 0;
  }
  // With every t 0 (the angles of a cell set to 90 and 180) the series is
  // left out: its steps would leave s[i] at -0, and 1 + -0, -(1 + -0) and
  // the exact zeros below are what s[i] = +0 gives too.
  if (reduced)
    for (int step = 0; step < 10; ++step)
      for (size_t i = 0; i < N; ++i) {
        const double n = first[i] - 2 * step;
        s[i] = (s[i] + 1) * u2[i] / (-(n - 1.0) * n);  // 1 - u2/(n(n-1)) (...)
      }
  for (size_t i = 0; i < N; ++i) {
    switch (quadrant[i]) {
      case -1: out[i] = std::numeric_limits<double>::quiet_NaN(); break;
      case 0: out[i] = 1 + s[i]; break;
      case 1: out[i] = t[i] == 0 ? 0.0 : -(t[i] * (1 + s[i])); break;
      case 2: out[i] = -(1 + s[i]); break;
      default: out[i] = t[i] == 0 ? 0.0 : t[i] * (1 + s[i]); break;
    }
  }
  return out;
}

// acos: the angle from asin of at most 1/2, by the half-angle formulas
// beyond +-1/2.
template <size_t N>
std::array<double, N> anglesOf(const std::array<double, N>& x) {
  enum Form { Given, Small, Positive, Negative };
  std::array<Form, N> form{};
  std::array<double, N> z{}, out{};
  for (size_t i = 0; i < N; ++i) {
    const double v = x[i];
    if (std::isnan(v)) form[i] = Given, out[i] = v;
    else if (v >= 1) form[i] = Given, out[i] = 0;
    else if (v <= -1) form[i] = Given, out[i] = 180;
    else if (v == 0) form[i] = Given, out[i] = 90;
    else if (v > 0.5) form[i] = Positive, z[i] = std::sqrt((1 - v) / 2);  // 1 - x exact
    else if (v < -0.5) form[i] = Negative, z[i] = std::sqrt((1 + v) / 2);
    else form[i] = Small, z[i] = v;
  }
  // asin z for 0 <= z <= 1/2: sum of (2n)! / (4^n n!^2 (2n+1)) z^(2n+1); at
  // z = 1/2 the term of n = 26 is below 1e-17 of the sum.
  bool series = false;  // whether some lane needs the series
  for (size_t i = 0; i < N; ++i) series |= form[i] != Given;
  if (!series) return out;  // every cosine 0, at least 1 in size, or a NaN: the angles are set
  std::array<double, N> z2{}, s{};
  for (size_t i = 0; i < N; ++i) z2[i] = z[i] * z[i];
  for (int n = kAsinTerms - 1; n >= 1; --n)
    for (size_t i = 0; i < N; ++i) s[i] = (s[i] + kAsin[n]) * z2[i];
  for (size_t i = 0; i < N; ++i) {
    const double asin = z[i] + z[i] * s[i];
    switch (form[i]) {
      case Given: break;
      case Positive: out[i] = 2 * asin * kDegreesPerRadian; break;
      case Negative: out[i] = 180 - 2 * asin * kDegreesPerRadian; break;
      case Small: out[i] = 90 - asin * kDegreesPerRadian; break;
    }
  }
  return out;
}

}  // namespace

double cosDeg(double degrees) { return cosinesOf<1>({degrees})[0]; }

std::array<double, 3> cosDeg(double x, double y, double z) { return cosinesOf<3>({x, y, z}); }

double acosDeg(double x) { return anglesOf<1>({x})[0]; }

std::array<double, 3> acosDeg(double x, double y, double z) { return anglesOf<3>({x, y, z}); }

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
