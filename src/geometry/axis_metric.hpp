// The metric sums behind a cell transformation: the squared length of a new
// axis and the scalar product of two new axes, each a real combination of
// a, b, c, evaluated from the lengths and angle cosines of the current cell.
//
// The two groupings are those of the user-matrix/primitive-cell path and of
// the per-matrix comparison; they differ only in the order of the additions.
#pragma once

#include "cellan/geometry.hpp"
#include "cellan/numeric.hpp"

namespace cellan::detail {

// The reference cell's lengths and cosines, widened once.
struct WideMetric {
  Wide a, b, c, cosAlpha, cosBeta, cosGamma;
};

inline WideMetric widened(const CellMetric& m) {
  return {widen(m.cell.a), widen(m.cell.b), widen(m.cell.c), widen(m.cosAlpha), widen(m.cosBeta), widen(m.cosGamma)};
}

struct AxisRow {
  Wide m1, m2, m3;
};

inline AxisRow axisRow(const Matrix3& m, int i) { return {widen(m.m[i][0]), widen(m.m[i][1]), widen(m.m[i][2])}; }

inline Wide squaredLength(const WideMetric& g, const AxisRow& r, SumGrouping grouping) {
  const Wide ma = r.m1 * g.a, mb = r.m2 * g.b, mc = r.m3 * g.c;
  const Wide gammaTerm = ((g.b * g.cosGamma) * ((r.m1 * r.m2) * g.a)) * Wide(2);
  const Wide betaTerm = ((g.c * g.cosBeta) * ((r.m1 * r.m3) * g.a)) * Wide(2);
  const Wide alphaTerm = ((g.b * g.cosAlpha) * ((r.m2 * r.m3) * g.c)) * Wide(2);
  if (grouping == SumGrouping::Comparison) return (((ma * ma + mb * mb) + mc * mc) + gammaTerm + betaTerm) + alphaTerm;
  const Wide t1 = ma * ma + mb * mb;
  const Wide t2 = gammaTerm + mc * mc;
  const Wide t3 = t2 + t1;
  const Wide t4 = betaTerm + t3;
  return alphaTerm + t4;
}

inline Wide scalarProduct(const WideMetric& g, const AxisRow& j, const AxisRow& k, SumGrouping grouping) {
  const Wide cTerm = grouping == SumGrouping::Comparison ? (g.c * g.c) * (j.m3 * k.m3) : g.c * ((j.m3 * k.m3) * g.c);
  return (((cTerm + ((g.a * g.a) * (j.m1 * k.m1) + (g.b * g.b) * (j.m2 * k.m2))) +
           ((g.a * g.b) * g.cosGamma) * (j.m1 * k.m2 + j.m2 * k.m1)) +
          ((g.a * g.c) * g.cosBeta) * (j.m1 * k.m3 + j.m3 * k.m1)) +
         ((g.b * g.c) * g.cosAlpha) * (j.m2 * k.m3 + j.m3 * k.m2);
}

inline float axisLength(Wide squared) { return store(checkedSqrt(squared)); }

inline float axisCosine(Wide product, float lengthJ, float lengthK) {
  return store(divide(product, widen(lengthJ) * widen(lengthK)));
}

inline float angleDegrees(float cosine) { return store(checkedAcos(widen(cosine)) * widen(kDegPerRad)); }

}  // namespace cellan::detail
