/*
 * Computes the lengths, cosines and angles of the cell whose axes are the matrix rows taken as
 * combinations of the reference axes.
 */
#include "axis_metric.hpp"

namespace cellan {

TransformedCell transformCell(const CellMetric& reference, const Matrix3& m, SumGrouping grouping) {
  using namespace detail;
  const WideMetric g = widened(reference);
  const AxisRow rows[3] = {axisRow(m, 0), axisRow(m, 1), axisRow(m, 2)};
  TransformedCell t;
  float* lengths[3] = {&t.a, &t.b, &t.c};
  for (int i = 0; i < 3; ++i) *lengths[i] = axisLength(squaredLength(g, rows[i], grouping));

  // alpha is the angle between new axes 2 and 3, beta between 1 and 3, gamma between 1 and 2.
  struct Pair {
    int j, k;
    float* cosine;
    float* angle;
  };
  const Pair pairs[3] = {{1, 2, &t.cosAlpha, &t.alpha}, {0, 2, &t.cosBeta, &t.beta}, {0, 1, &t.cosGamma, &t.gamma}};
  // The lengths must be complete before this loop, since each cosine divides by two of them; each
  // angle then comes from the cosine already rounded to float.
  for (const Pair& p : pairs) {
    *p.cosine = axisCosine(scalarProduct(g, rows[p.j], rows[p.k], grouping), *lengths[p.j], *lengths[p.k]);
    *p.angle = angleDegrees(*p.cosine);
  }
  return t;
}

}  // namespace cellan
