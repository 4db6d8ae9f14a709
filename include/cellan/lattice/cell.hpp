// The lattice as the crystallographic libraries see it, in double precision:
// a cell by its six parameters and the same metric as the G6 form of
// Krivy & Gruber (1976). Nothing here takes part in the report, whose
// arithmetic follows the single-precision rules of numeric.hpp.
#pragma once

#include <array>

namespace cellan::lattice {

// Lengths in angstrom, angles in degrees, for the whole life of a value.
struct TolerantCell {
  double a = 0, b = 0, c = 0;
  double alpha = 0, beta = 0, gamma = 0;
};

// The metric in the order of Krivy & Gruber (1976):
//    a.a  b.b  c.c  2b.c  2a.c  2a.b
struct TolerantG6 {
  double A = 0, B = 0, C = 0, xi = 0, eta = 0, zeta = 0;
};

TolerantG6 g6Of(const TolerantCell& cell);
// The same form from the cell's lengths and the cosines of its angles,
// where those are known without cosDeg.
TolerantG6 g6OfCosines(const TolerantCell& cell, const std::array<double, 3>& cosines);
TolerantCell cellOf(const TolerantG6& form);

// sqrt(det G); 0 for a flat or impossible form.
double volumeOf(const TolerantG6& form);

// The metric tensor G of a form (G_ij = a_i . a_j), and its inverse, the
// metric of the reciprocal axes, by the adjugate.
using Metric = std::array<std::array<double, 3>, 3>;
Metric metricOf(const TolerantG6& form);
Metric inverseOf(const Metric& g);

}  // namespace cellan::lattice
