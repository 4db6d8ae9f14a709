// Which triples of the index box can pass the threshold d > dMin, that is
// q = 1/d^2 < 1/dMin^2, with q(h,k,l) = x^T G* x the quadratic form of the
// reciprocal metric (International Tables for Crystallography, Vol. B,
// section 1.1.3), g11 = a*^2, g23 = b* c* cos(alpha*) and so on, from the
// stored floats the generation reads.
//
// Each loop's range is the interval of a quadratic in its index,
// A x^2 + 2 B x + C < R, that is x within sqrt(D/A) of -B/A with
// D = B^2/A - C + R. D is computed in double with a bound on its rounding
// added (2^-48 of the sum of the magnitudes of its terms: a few units of
// 2^-53 each, with room to spare), and the ends are widened by far more
// than their rounding (2^-40 of their magnitudes; a product by 1/A in place
// of a division adds one rounding), so each interval holds the exact one.
//
// - l, for a row (h, k): A = g33, B = g13 h + g23 k,
//   C = g11 h^2 + g22 k^2 + 2 g12 h k. Exact at any shape of the cell.
// - k, for an h: the least q of a row over every real l is the form
//   s11 h^2 + 2 s12 h k + s22 k^2 of the Schur complement s of g33
//   (s_ij = g_ij - g_i3 g_j3 / g33, the pivots of the LDL^T factorisation).
//   Computed in double, each s_ij is within 6 units of 2^-53 of a*_i a*_j
//   of the exact one (s22 = b*^2 (1 - cos^2 alpha*) and so on), so the
//   form with s11 and s22 lowered by 2^-46 of g11 and g22 is below the
//   exact least q of every row: A = s22', B = s12 h, C = s11' h^2.
// - h: the least of that form over every real k is t h^2 with
//   t = s11' - s12^2 / s22', lowered by the bound on its rounding.
// A cell so flat that s22' (t) is not positive visits every k (h) of the
// box, and only the l ranges are bounded: at most 1999^2 rows of a few
// operations each.
//
// Why a triple left out changes nothing. d = 1/sqrt(q) is formed from the
// stored q by steps that each round correctly, so d never grows as the
// stored q grows, and a triple is kept exactly when its stored q lies
// below Q, the least positive float whose d is at or below dMin (found once
// by bisection on the floats, with the program's own conversion). The
// stored q lies below Q only when the 64-bit q is at most M, the midpoint
// of Q and the float before it. The reach R of a row is M (1 + 2^-40) plus
// F = 2^-58 (|h| a* + |k| b* + lMax c*)^2, which bounds the error of the
// program's 64-bit evaluation of q for every l of the box (ten roundings
// of 2^-64 of at most the sum of the magnitudes of its terms, itself at
// most (|h| a* + |k| b* + |l| c*)^2); the k and h ranges take the largest
// reach of the rows they cover. A triple left out has exact q >= R, so its
// evaluated q lies above M: its stored q is at least Q, positive (no
// failure in the square root or the division), and its d is at or below
// dMin. R has a floor of 2^-120, so no left-out q can underflow single
// precision either.
//
// The shell between the kept triples and the ones left out is so thin
// (2^-40 of R besides F) that a box whose threshold surface runs along a
// lattice plane is cut at that plane: in the needle cell a = 1, b = c = 999
// with limits 999 and dMin 0.01 every q of the plane h = -100 is at least
// 10^4, above the largest kept q (9999.999, the float below 10^4), and its
// 4 million triples, which a margin of 2^-10 let in, are left out
// (bench/README.md).
#include "cellan/bit_cast.hpp"
#include "index_bounds.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace cellan {
namespace {

constexpr double kThresholdMargin = 1.0 + 0x1p-40;
constexpr double kLeastReach = 0x1p-120;
constexpr double kSchurRounding = 0x1p-46;
constexpr double kLargestSafeQ = 1e37;  // single precision ends near 3.4e38

IndexRange wholeRange(std::int32_t limit) { return {-limit, limit}; }

// The largest value whose stored q is kept: the midpoint of Q, the least
// positive float whose d is at or below dMin, and the float before it; 0
// when no positive float gives a d above dMin (a NaN threshold lets none
// pass), infinity when every float does.
double largestKeptQ(float dMin) {
  if (std::isnan(dMin)) return 0;
  auto passes = [dMin](std::uint32_t bits) { return spacingOfQ(cellan::bit_cast<float>(bits)) > dMin; };
  std::uint32_t below = 0, atOrAbove = 0x7F7FFFFFu;  // +0, the largest finite float
  if (passes(atOrAbove)) return std::numeric_limits<double>::infinity();
  // The bits of positive floats ascend with their values.
  while (atOrAbove - below > 1) {
    const std::uint32_t middle = below + (atOrAbove - below) / 2;
    (passes(middle) ? below : atOrAbove) = middle;
  }
  return (static_cast<double>(cellan::bit_cast<float>(below)) + static_cast<double>(cellan::bit_cast<float>(atOrAbove))) / 2;
}

}  // namespace

IndexBounds indexBounds(const ReciprocalAxes& axes, const std::array<std::int32_t, 3>& limits, float dMin) {
  IndexBounds b;
  b.limits_ = limits;
  // At or below zero every computed reflection passes (d is positive), so
  // the box fills the table in order; a NaN lets none pass.
  if (dMin <= 0) return b;
  const double aStar = axes.aStar, bStar = axes.bStar, cStar = axes.cStar;
  b.g11_ = aStar * aStar;
  b.g22_ = bStar * bStar;
  b.g33_ = cStar * cStar;
  b.g23_ = bStar * cStar * static_cast<double>(axes.cosAlphaStar);
  b.g13_ = cStar * aStar * static_cast<double>(axes.cosBetaStar);
  b.g12_ = aStar * bStar * static_cast<double>(axes.cosGammaStar);
  if (!std::isfinite(b.g11_ + b.g22_ + b.g33_ + b.g23_ + b.g13_ + b.g12_) ||
      !(b.g11_ > 0 && b.g22_ > 0 && b.g33_ > 0))
    return b;
  const double farthest = std::abs(limits[0]) * aStar + std::abs(limits[1]) * bStar + std::abs(limits[2]) * cStar;
  if (!(farthest * farthest < kLargestSafeQ)) return b;

  const double keptQ = largestKeptQ(dMin);
  if (!(keptQ < kLargestSafeQ)) return b;
  b.reach_ = std::max(keptQ * kThresholdMargin, kLeastReach);
  b.aStar_ = aStar;
  b.bStar_ = bStar;
  b.cStar_ = cStar;
  b.inverseG33_ = 1 / b.g33_;
  b.wholeBox_ = false;

  const double lPerH = -b.g13_ / b.g33_, lPerK = -b.g23_ / b.g33_;
  b.s11_ = (b.g11_ + b.g13_ * lPerH) - kSchurRounding * b.g11_;
  b.s12_ = b.g12_ + b.g13_ * lPerK;
  b.s22_ = (b.g22_ + b.g23_ * lPerK) - kSchurRounding * b.g22_;
  b.kBounded_ = b.s22_ > 0;
  if (b.kBounded_) {
    const double pull = b.s12_ * (b.s12_ / b.s22_);
    b.t_ = (b.s11_ - pull) - detail::kRoundingOfD * (std::fabs(b.s11_) + pull);
    b.hBounded_ = b.t_ > 0;
  }
  return b;
}

IndexRange IndexBounds::h() const {
  if (!hBounded_) return wholeRange(limits_[0]);
  return detail::quadraticRange(1 / t_, 0.0, 0.0, 0.0, 0.0, reachOfRow(limits_[0], limits_[1]), limits_[0]);
}

IndexRange IndexBounds::k(std::int32_t h) const {
  if (!kBounded_) return wholeRange(limits_[1]);
  const double b = s12_ * h, c = s11_ * h * h;
  return detail::quadraticRange(1 / s22_, b, std::fabs(b), c, std::fabs(c), reachOfRow(h, limits_[1]), limits_[1]);
}

}  // namespace cellan
