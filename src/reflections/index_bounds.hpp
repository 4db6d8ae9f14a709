// The part of an index box that can hold a reflection above a d threshold.
#pragma once

#include <array>
#include <cstdint>

namespace cellan {

// Consecutive indices first..last; empty when first > last.
struct IndexRange {
  std::int32_t first = 0;
  std::int32_t last = -1;
  bool empty() const { return first > last; }
};

// The reciprocal cell as the reflection generation reads it: a*, b*, c* in
// 1/angstrom and the cosines of alpha*, beta*, gamma*, all stored floats.
struct ReciprocalAxes {
  float aStar = 0, bStar = 0, cStar = 0;
  float cosAlphaStar = 0, cosBetaStar = 0, cosGammaStar = 0;
};

// The index ranges to visit, h outermost, then k, then l: every triple of
// the box whose d can lie above the threshold, in the box's order. A
// triple outside them can neither pass the threshold nor fail in the
// computation of its d, so visiting only these stores what the whole box
// stores. Where that cannot be shown (a threshold at or below zero, under
// which every computed reflection passes; a nearly flat metric) the ranges
// are the whole box.
class IndexBounds {
 public:
  IndexRange h() const;
  IndexRange k(std::int32_t h) const;
  IndexRange l(std::int32_t h, std::int32_t k) const;
  bool wholeBox() const { return wholeBox_; }

 private:
  friend IndexBounds indexBounds(const ReciprocalAxes& axes, const std::array<std::int32_t, 3>& limits, float dMin);

  std::array<std::int32_t, 3> limits_{};
  bool wholeBox_ = true;
  // q = g33 (l - lCentre(h, k))^2 + s22 (k - kCentre(h))^2 + t h^2, the
  // form completed to squares, below `reach` = 1/dMin^2 with its margin.
  double reach_ = 0;
  double g33_ = 0, s22_ = 0, t_ = 0;
  double kPerH_ = 0;              // kCentre(h) = kPerH h
  double lPerH_ = 0, lPerK_ = 0;  // lCentre(h, k) = lPerH h + lPerK k
};

// `limits` are hMax, kMax, lMax as in the deck (a negative one empties the
// box); `dMin` the threshold that a stored d must lie above.
IndexBounds indexBounds(const ReciprocalAxes& axes, const std::array<std::int32_t, 3>& limits, float dMin);

}  // namespace cellan
