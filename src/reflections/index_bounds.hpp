// The part of an index box that can hold a reflection above a d threshold.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "spacing.hpp"

namespace cellan {

// Consecutive indices first..last; empty when first > last.
struct IndexRange {
  std::int32_t first = 0;
  std::int32_t last = -1;
  bool empty() const { return first > last; }
};

namespace detail {

// Rounding bounds of the interval arithmetic (see index_bounds.cpp).
inline constexpr double kRoundingOfD = 0x1p-48;
inline constexpr double kEndSlack = 0x1p-40;
inline constexpr double kEvaluationError = 0x1p-58;

// The integers x of -limit..limit with a x^2 + 2 b x + c < reach (a > 0,
// given as 1/a), and some more, for the rounding (index_bounds.cpp). The
// magnitudes bound |b| and |c| before the cancellation of their terms.
inline IndexRange quadraticRange(double inverseA, double b, double bMagnitude, double c, double cMagnitude, double reach,
                          std::int32_t limit) {
  if (limit < 0) return {};
  const double bOverA = b * inverseA, bMagnitudeOverA = bMagnitude * inverseA;
  const double d = b * bOverA - c + reach;
  const double rest = d + kRoundingOfD * (bMagnitude * bMagnitudeOverA + cMagnitude + reach);
  if (!(rest >= 0)) return {};
  const double halfWidth = std::sqrt(rest * inverseA);
  const double slack = kEndSlack * (std::fabs(bOverA) + halfWidth + bMagnitudeOverA);
  // Clamped to just outside the box first, the ends convert to integers
  // exactly; ceil and floor by truncation and one step.
  const double outside = std::min(static_cast<double>(limit) + 1, 2147483647.0);
  const double low = std::clamp(-bOverA - halfWidth - slack, -outside, outside);
  const double high = std::clamp(-bOverA + halfWidth + slack, -outside, outside);
  std::int32_t first = static_cast<std::int32_t>(low), last = static_cast<std::int32_t>(high);
  if (first < low) ++first;
  if (last > high) --last;
  return {std::max(first, -limit), std::min(last, limit)};
}

}  // namespace detail

// The index ranges to visit, h outermost, then k, then l: every triple of
// the box whose d can lie above the threshold, in the box's order. A triple
// outside them can neither pass the threshold nor fail in the computation
// of its d, so visiting only these stores what the whole box stores, and
// reports the same failure. A threshold at or below zero, under which every
// computed reflection passes, and a box whose q could overflow single
// precision keep the whole box.
class IndexBounds {
 public:
  IndexRange h() const;
  IndexRange k(std::int32_t h) const;
  // Inline: the generation calls it once per row, and its terms in h alone
  // can then be taken out of the loop over k.
  IndexRange l(std::int32_t h, std::int32_t k) const {
    if (wholeBox_) return {-limits_[2], limits_[2]};
    const double gh = g13_ * h, gk = g23_ * k;
    const double c11 = g11_ * h * h, c22 = g22_ * k * k, c12 = 2 * g12_ * h * k;
    return detail::quadraticRange(inverseG33_, gh + gk, std::fabs(gh) + std::fabs(gk), (c11 + c22) + c12,
                                  c11 + c22 + std::fabs(c12), reachOfRow(h, k), limits_[2]);
  }
  bool wholeBox() const { return wholeBox_; }

 private:
  friend IndexBounds indexBounds(const ReciprocalAxes& axes, const std::array<std::int32_t, 3>& limits, float dMin);

  // Triples with q below this (the least q whose stored value gives a d at
  // or below dMin, with a margin) are visited, and so are those whose q a
  // 64-bit evaluation could round to zero.
  double reachOfRow(std::int32_t h, std::int32_t k) const {
    const double sum = std::abs(h) * aStar_ + std::abs(k) * bStar_ + std::abs(limits_[2]) * cStar_;
    return reach_ + detail::kEvaluationError * sum * sum;
  }

  std::array<std::int32_t, 3> limits_{};
  bool wholeBox_ = true;
  double reach_ = 0;
  double aStar_ = 0, bStar_ = 0, cStar_ = 0;
  double g11_ = 0, g22_ = 0, g33_ = 0, g23_ = 0, g13_ = 0, g12_ = 0;
  double inverseG33_ = 0;
  // The form completed to squares, l innermost, as a lower bound:
  // min over l of q >= s22 k^2 + 2 s12 h k + s11 h^2 (Schur complement of
  // g33, diagonal lowered by its rounding), and min over k of that >= t h^2.
  // Without a positive s22 (t) every k (h) of the box is visited.
  bool kBounded_ = false, hBounded_ = false;
  double s11_ = 0, s12_ = 0, s22_ = 0, t_ = 0;
};

// `limits` are hMax, kMax, lMax as in the deck (a negative one empties the
// box); `dMin` the threshold that a stored d must lie above.
IndexBounds indexBounds(const ReciprocalAxes& axes, const std::array<std::int32_t, 3>& limits, float dMin);

}  // namespace cellan
