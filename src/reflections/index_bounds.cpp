// Which triples of the index box can pass the threshold d > dMin, that is
// q = 1/d^2 < 1/dMin^2 with q(h,k,l) = x^T G* x the quadratic form of the
// reciprocal metric G* (International Tables for Crystallography, Vol. B,
// section 1.1.3). Completing the form to squares, l innermost,
//
//   q = g33 (l + (g13 h + g23 k)/g33)^2 + s22 (k + (s12/s22) h)^2 + t h^2
//
// with s = the Schur complement of g33 and t = s11 - s12^2/s22 (the pivots
// of the LDL^T factorisation), turns each loop's bound into the interval of
// one square: t h^2 < R, then s22 (k - kc)^2 < R - t h^2, then
// g33 (l - lc)^2 < R - s22 (k - kc)^2 - t h^2.
//
// Why a triple left out changes nothing. Its exact q (from the stored
// floats) is above R = (1 + 2^-10)/dMin^2. The program evaluates q with a
// 64-bit significand, stores it in single precision, and stores d = 1/sqrt(q)
// in single precision: together well within a relative 2^-20 of the exact
// value once the metric is far from flat (below), so its d is below dMin.
// The factorisation in double is the exact one of a metric within a
// relative 2^-15 of G* under the same condition (backward stability of the
// LDL^T factorisation of a positive definite matrix), and each interval is
// widened by a few units of double rounding of its ends: no triple that can
// pass falls outside.
//
// Far from flat: with N the metric normalised to a unit diagonal (the
// cosines of the reciprocal angles off it), det N = s22 t / (g11 g22) above
// 2^-30. Then N's smallest eigenvalue is above 2^-33, so every triple of
// the box has q above 2^-33 times its sum of squared terms: the 64-bit
// evaluation never rounds a q to zero or below, and no triple, visited or
// not, can fail in the square root or the division. A flatter metric, one
// whose q could overflow or underflow single precision somewhere in the
// box, and a threshold at or below zero keep the whole box.
#include "index_bounds.hpp"

#include <algorithm>
#include <cmath>

namespace cellan {
namespace {

constexpr double kThresholdMargin = 1.0 + 0x1p-10;
constexpr double kLeastNormalisedDeterminant = 0x1p-30;
constexpr double kLeastEigenvalue = 0x1p-33;  // of N, implied by the determinant
constexpr double kLargestSafeQ = 1e37;        // single precision ends near 3.4e38
constexpr double kSmallestSafeQ = 1e-30;      // and its normal range near 1.2e-38

IndexRange wholeRange(std::int32_t limit) { return {-limit, limit}; }

// The integers of (centre - halfWidth, centre + halfWidth), widened by far
// more than the rounding of its ends, inside -limit..limit.
IndexRange integersWithin(double centre, double halfWidth, std::int32_t limit) {
  const double slack = 0x1p-40 * (std::fabs(centre) + halfWidth);
  const double first = std::max(std::ceil(centre - halfWidth - slack), -static_cast<double>(limit));
  const double last = std::min(std::floor(centre + halfWidth + slack), static_cast<double>(limit));
  if (!(first <= last)) return {};
  return {static_cast<std::int32_t>(first), static_cast<std::int32_t>(last)};
}

}  // namespace

IndexBounds indexBounds(const ReciprocalAxes& axes, const std::array<std::int32_t, 3>& limits, float dMin) {
  IndexBounds b;
  b.limits_ = limits;
  // At or below zero every computed reflection passes (d is positive), so
  // the box fills the table in order; a NaN lets none pass.
  if (dMin <= 0) return b;
  const double d = std::isnan(dMin) ? HUGE_VAL : static_cast<double>(dMin);
  const double aStar = axes.aStar, bStar = axes.bStar, cStar = axes.cStar;
  const double g11 = aStar * aStar, g22 = bStar * bStar, g33 = cStar * cStar;
  const double g23 = bStar * cStar * static_cast<double>(axes.cosAlphaStar);
  const double g13 = cStar * aStar * static_cast<double>(axes.cosBetaStar);
  const double g12 = aStar * bStar * static_cast<double>(axes.cosGammaStar);
  if (!std::isfinite(g11 + g22 + g33 + g23 + g13 + g12) || !(g11 > 0 && g22 > 0 && g33 > 0)) return b;

  const double lPerH = -g13 / g33, lPerK = -g23 / g33;
  const double s11 = g11 + g13 * lPerH, s12 = g12 + g13 * lPerK, s22 = g22 + g23 * lPerK;
  if (!(s22 > 0)) return b;
  const double kPerH = -s12 / s22;
  const double t = s11 + s12 * kPerH;
  if (!(t > 0) || !(s22 * t / (g11 * g22) > kLeastNormalisedDeterminant)) return b;

  const double largestIndex = std::max({std::abs(limits[0]), std::abs(limits[1]), std::abs(limits[2]), 1});
  if (3 * largestIndex * largestIndex * (g11 + g22 + g33) > kLargestSafeQ) return b;
  if (kLeastEigenvalue * std::min({g11, g22, g33}) < kSmallestSafeQ) return b;

  b.wholeBox_ = false;
  b.reach_ = kThresholdMargin / (d * d);
  b.g33_ = g33;
  b.s22_ = s22;
  b.t_ = t;
  b.kPerH_ = kPerH;
  b.lPerH_ = lPerH;
  b.lPerK_ = lPerK;
  return b;
}

IndexRange IndexBounds::h() const {
  if (wholeBox_) return wholeRange(limits_[0]);
  return integersWithin(0.0, std::sqrt(reach_ / t_), limits_[0]);
}

IndexRange IndexBounds::k(std::int32_t h) const {
  if (wholeBox_) return wholeRange(limits_[1]);
  const double rest = reach_ - t_ * h * h;
  if (!(rest >= 0)) return {};
  return integersWithin(kPerH_ * h, std::sqrt(rest / s22_), limits_[1]);
}

IndexRange IndexBounds::l(std::int32_t h, std::int32_t k) const {
  if (wholeBox_) return wholeRange(limits_[2]);
  const double kOff = k - kPerH_ * h;
  const double rest = reach_ - (s22_ * kOff * kOff + t_ * h * h);
  if (!(rest >= 0)) return {};
  return integersWithin(lPerH_ * h + lPerK_ * k, std::sqrt(rest / g33_), limits_[2]);
}

}  // namespace cellan
