// Cell parameters and the G6 form of the same metric.
#include "cellan/lattice/cell.hpp"

#include <cmath>

#include "cellan/lattice/degrees.hpp"

namespace cellan::lattice {

TolerantG6 g6Of(const TolerantCell& cell) {
  return {cell.a * cell.a,
          cell.b * cell.b,
          cell.c * cell.c,
          2 * cell.b * cell.c * cosDeg(cell.alpha),
          2 * cell.a * cell.c * cosDeg(cell.beta),
          2 * cell.a * cell.b * cosDeg(cell.gamma)};
}

TolerantCell cellOf(const TolerantG6& form) {
  const double a = std::sqrt(form.A), b = std::sqrt(form.B), c = std::sqrt(form.C);
  return {a, b, c, acosDeg(form.xi / (2 * b * c)), acosDeg(form.eta / (2 * a * c)), acosDeg(form.zeta / (2 * a * b))};
}

double volumeOf(const TolerantG6& g) {
  // det of [[A, zeta/2, eta/2], [zeta/2, B, xi/2], [eta/2, xi/2, C]]
  const double det = g.A * g.B * g.C - (g.A * g.xi * g.xi + g.B * g.eta * g.eta + g.C * g.zeta * g.zeta) / 4 +
                     g.xi * g.eta * g.zeta / 4;
  return det > 0 ? std::sqrt(det) : 0.0;
}

}  // namespace cellan::lattice
