// Cell parameters and the G6 form of the same metric.
#include "cellan/lattice/cell.hpp"

#include <cmath>

#include "cellan/lattice/degrees.hpp"

namespace cellan::lattice {

TolerantG6 g6Of(const TolerantCell& cell) { return g6OfCosines(cell, cosDeg(cell.alpha, cell.beta, cell.gamma)); }

// Cosines come in the order alpha, beta, gamma, each multiplying the two edges that enclose its
// angle: a = b = 2 with gamma = 120 gives zeta = 2 * 2 * 2 * -0.5 = -4.
TolerantG6 g6OfCosines(const TolerantCell& cell, const std::array<double, 3>& cosines) {
  return {cell.a * cell.a,
          cell.b * cell.b,
          cell.c * cell.c,
          2 * cell.b * cell.c * cosines[0],
          2 * cell.a * cell.c * cosines[1],
          2 * cell.a * cell.b * cosines[2]};
}

// A, B and C must be positive, as they end up in the divisors; a ratio rounded just past 1 still
// gives 0 degrees, not NaN.
TolerantCell cellOf(const TolerantG6& form) {
  const double a = std::sqrt(form.A), b = std::sqrt(form.B), c = std::sqrt(form.C);
  const auto angles = acosDeg(form.xi / (2 * b * c), form.eta / (2 * a * c), form.zeta / (2 * a * b));
  return {a, b, c, angles[0], angles[1], angles[2]};
}

double volumeOf(const TolerantG6& g) {
  // det of [[A, zeta/2, eta/2], [zeta/2, B, xi/2], [eta/2, xi/2, C]]
  const double det = g.A * g.B * g.C - (g.A * g.xi * g.xi + g.B * g.eta * g.eta + g.C * g.zeta * g.zeta) / 4 +
                     g.xi * g.eta * g.zeta / 4;
  // A NaN determinant fails the comparison too, so it gives 0.
  return det > 0 ? std::sqrt(det) : 0.0;
}

Metric metricOf(const TolerantG6& f) {
  return {{{f.A, f.zeta / 2, f.eta / 2}, {f.zeta / 2, f.B, f.xi / 2}, {f.eta / 2, f.xi / 2, f.C}}};
}

Metric inverseOf(const Metric& g) {
  Metric adj{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Cyclic indices build in the cofactor's sign, and rows taken from j transpose: adj[0][1] =
      // g[2][1] g[0][2] - g[2][2] g[0][1].
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      adj[i][j] = g[i1][j1] * g[i2][j2] - g[i1][j2] * g[i2][j1];
    }
  // Needs the adjugate still unscaled; g must be non-singular.
  const double det = g[0][0] * adj[0][0] + g[0][1] * adj[1][0] + g[0][2] * adj[2][0];
  for (auto& row : adj)
    for (double& x : row) x /= det;
  return adj;
}

}  // namespace cellan::lattice
