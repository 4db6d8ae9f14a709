// Reflections above the d threshold outside the index box. A reflection
// h k l with d > dMin has |h| = |H . a| <= |H| |a| = a / d < a / dMin, so
// the box of a / dMin, b / dMin, c / dMin holds them all.
#include "cellan/listing_notes.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "cellan/lattice/cell.hpp"
#include "cellan/lattice/degrees.hpp"

namespace cellan {
namespace {

using lattice::Metric;

// The reciprocal metric G^-1 of the direct cell.
Metric reciprocalMetricOf(const UnitCell& c) {
  return lattice::inverseOf(lattice::metricOf(lattice::g6Of({c.a, c.b, c.c, c.alpha, c.beta, c.gamma})));
}

// The centring extinctions of the listing: C h + k even, I h + k + l even,
// F h, k, l of one parity.
bool allowed(std::int32_t centring, int h, int k, int l) {
  switch (centring) {
    case kCCentred: return ((h + k) & 1) == 0;
    case kBodyCentred: return ((h + k + l) & 1) == 0;
    case kFaceCentred: return ((h + k) & 1) == 0 && ((h + l) & 1) == 0;
    default: return true;
  }
}

std::string fixed4(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", x);
  return text;
}

}  // namespace

std::optional<std::string> indexLimitsNote(const UnitCell& cell, const ListingLimits& limits, std::int32_t centring) {
  if (limits.hMax < 0 || limits.kMax < 0 || limits.lMax < 0 || !(limits.dMin > 0)) return std::nullopt;
  const double dMin = limits.dMin * (1 + 1e-6);
  // A box of more than 2e7 triples is not searched; the bound is taken
  // before the reach becomes an int, which a tiny threshold would overflow.
  const double span[3] = {std::floor(cell.a / dMin), std::floor(cell.b / dMin), std::floor(cell.c / dMin)};
  if (!((2 * span[0] + 1) * (2 * span[1] + 1) * (2 * span[2] + 1) <= 2e7)) return std::nullopt;
  const int reach[3] = {static_cast<int>(span[0]), static_cast<int>(span[1]), static_cast<int>(span[2])};
  const Metric g = reciprocalMetricOf(cell);
  const double qMax = 1 / (dMin * dMin);  // d > dMin: q = 1/d^2 below it
  const int box[3] = {limits.hMax, limits.kMax, limits.lMax};
  long missing = 0;
  int needed[3] = {limits.hMax, limits.kMax, limits.lMax};
  double largestD = 0;
  std::array<int, 3> largestAt{};
  for (int h = -reach[0]; h <= reach[0]; ++h)
    for (int k = -reach[1]; k <= reach[1]; ++k)
      for (int l = -reach[2]; l <= reach[2]; ++l) {
        const int x[3] = {h, k, l};
        if (std::abs(h) <= box[0] && std::abs(k) <= box[1] && std::abs(l) <= box[2]) continue;
        if (!allowed(centring, h, k, l)) continue;
        double q = 0;
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) q += x[i] * g[i][j] * x[j];
        if (!(q < qMax)) continue;
        ++missing;
        for (int i = 0; i < 3; ++i) needed[i] = std::max(needed[i], std::abs(x[i]));
        const double d = 1 / std::sqrt(q);
        // of equal d, the first in the listing's order of the box with
        // non-negative indices first
        if (d > largestD * (1 + 1e-12) ||
            (std::fabs(d - largestD) <= largestD * 1e-12 && std::array<int, 3>{h, k, l} > largestAt))
          largestD = d, largestAt = {h, k, l};
      }
  if (missing == 0) return std::nullopt;
  return "line 13: the reflection list holds only the box of the index limits hmax, kmax, lmax = " +
         std::to_string(limits.hMax) + " " + std::to_string(limits.kMax) + " " + std::to_string(limits.lMax) +
         ", and " + std::to_string(missing) + " allowed reflection" + (missing == 1 ? "" : "s") +
         " with d above the threshold lie outside it, the largest d among them " + fixed4(largestD) + " angstrom (" +
         std::to_string(largestAt[0]) + " " + std::to_string(largestAt[1]) + " " + std::to_string(largestAt[2]) +
         "); index limits of " + std::to_string(needed[0]) + " " + std::to_string(needed[1]) + " " +
         std::to_string(needed[2]) + " (columns 11-13, 24-26, 37-39) list them all";
}

}  // namespace cellan
