// The lengths and angles of the new axes of one enumeration, each computed
// once: a transformed length depends only on the row that forms it, a
// cosine and an angle only on the pair of rows. Each is formed as the
// transformation forms it in the comparison's grouping (axis_metric.hpp):
// the same terms, summed in the same order, rounded at the same points, so
// a cell put together from them is the transformed cell bit for bit. Each
// carries a note of whether the transformation would fail on it, by the
// predicates of the checked functions (numeric.hpp).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "../geometry/axis_metric.hpp"
#include "cell_comparison.hpp"
#include "determinant_one.hpp"

namespace cellan::detail {

inline constexpr SumGrouping kComparisonGrouping = SumGrouping::Comparison;

// Whether axisLength(squared) fails: its square root or its store.
inline bool axisLengthFails(Wide squared) { return sqrtFails(squared) || storeFails(sqrt(squared)); }

// The stored cosine axisCosine(product, lengthJ, lengthK), or nothing where
// it fails (its division or its store) or angleDegrees of it does (the arc
// cosine). One division serves the test and the value: axisCosine stores
// the same quotient.
inline std::optional<float> soundAxisCosine(Wide product, float lengthJ, float lengthK) {
  const Wide denominator = widen(lengthJ) * widen(lengthK);
  if (divisionFails(denominator)) return std::nullopt;
  const Wide quotient = product / denominator;
  if (storeFails(quotient)) return std::nullopt;
  const float cosine = quotient.toFloat();
  if (arcFails(widen(cosine))) return std::nullopt;
  return cosine;
}

// scalarProduct in the comparison grouping for integer rows, with the six
// products of the cell's lengths and cosines formed once. The products and
// sums of the entries are small integers, exact in int as in the extended
// format, so every term and every sum is the one scalarProduct forms.
class IntegerScalarProduct {
 public:
  explicit IntegerScalarProduct(const WideMetric& g)
      : cc_(g.c * g.c),
        aa_(g.a * g.a),
        bb_(g.b * g.b),
        abGamma_((g.a * g.b) * g.cosGamma),
        acBeta_((g.a * g.c) * g.cosBeta),
        bcAlpha_((g.b * g.c) * g.cosAlpha) {}

  Wide operator()(const IntRow& j, const IntRow& k) const {
    return (((cc_ * Wide(j[2] * k[2]) + (aa_ * Wide(j[0] * k[0]) + bb_ * Wide(j[1] * k[1]))) +
             abGamma_ * Wide(j[0] * k[1] + j[1] * k[0])) +
            acBeta_ * Wide(j[0] * k[2] + j[2] * k[0])) +
           bcAlpha_ * Wide(j[1] * k[2] + j[2] * k[1]);
  }

 private:
  Wide cc_, aa_, bb_, abGamma_, acBeta_, bcAlpha_;
};

// A proof, in double precision, that the stored cosine of a pair of rows
// cannot fail, so that it need only be formed when a matrix uses it.
//
// With both lengths positive, the cosine fails only where |product| exceeds
// lengthJ * lengthK: its quotient is then above 1 in magnitude, or too large
// for a float. That denominator is exact in the extended format, as in
// double: two 24-bit significands.
//
// The product is the bilinear form j.G.k of the metric G (a*a, b*b, c*c on
// the diagonal, a*b*cos(gamma), a*c*cos(beta), b*c*cos(alpha) off it), and
// M = |j|.|G|.|k| bounds the magnitudes of its terms. The extended sum of
// IntegerScalarProduct rounds each term at most three times and adds in five
// steps, so it lies within 8 * 2^-64 * M of the real form. The double value
// here, G.j per row and then its dot product with k, rounds each term at
// most seven times, so it lies within 7 * 2^-53 * M of it, and the double M
// within a relative 7 * 2^-53 of M. Requiring |product| + 2^-40 M below
// lengthJ * lengthK * (1 - 2^-40) in double therefore leaves the extended
// |product| below the extended denominator, whatever the rounding of these
// few double operations. Nothing here overflows or underflows a double: the
// inputs are floats and the entries small integers.
class CosineBound {
 public:
  struct RowTerms {
    double form[3] = {0, 0, 0};       // G.j
    double magnitude[3] = {0, 0, 0};  // |G|.|j|
    double entries[3] = {0, 0, 0};    // j
    double length = 0;
  };

  explicit CosineBound(const CellMetric& m) {
    const double a = m.cell.a, b = m.cell.b, c = m.cell.c;
    const double g[3][3] = {{a * a, (a * b) * double(m.cosGamma), (a * c) * double(m.cosBeta)},
                            {(a * b) * double(m.cosGamma), b * b, (b * c) * double(m.cosAlpha)},
                            {(a * c) * double(m.cosBeta), (b * c) * double(m.cosAlpha), c * c}};
    for (int p = 0; p < 3; ++p)
      for (int q = 0; q < 3; ++q) g_[p][q] = g[p][q];
  }

  RowTerms termsOf(const IntRow& j, float length) const {
    RowTerms t;
    t.length = length;
    for (int p = 0; p < 3; ++p) {
      t.entries[p] = j[static_cast<size_t>(p)];
      for (int q = 0; q < 3; ++q) {
        t.form[p] += g_[p][q] * double(j[static_cast<size_t>(q)]);
        t.magnitude[p] += std::fabs(g_[p][q]) * std::fabs(double(j[static_cast<size_t>(q)]));
      }
    }
    return t;
  }

  static bool cannotFail(const RowTerms& j, const RowTerms& k) {
    if (!(j.length > 0 && k.length > 0)) return false;
    const double product = j.form[0] * k.entries[0] + j.form[1] * k.entries[1] + j.form[2] * k.entries[2];
    const double magnitude = j.magnitude[0] * std::fabs(k.entries[0]) + j.magnitude[1] * std::fabs(k.entries[1]) +
                             j.magnitude[2] * std::fabs(k.entries[2]);
    constexpr double kMargin = 0x1p-40;
    return std::fabs(product) + kMargin * magnitude < (j.length * k.length) * (1 - kMargin);
  }

 private:
  double g_[3][3];
};

class AxisCache {
 public:
  AxisCache(const SymmetryReference& reference, const RowBox& box)
      : box_(box),
        primitive_(box),
        metric_(widened(reference.metric)),
        scalarProduct_(metric_),
        bound_(reference.metric),
        rows_(static_cast<size_t>(box.size())),
        bounds_(static_cast<size_t>(box.size())),
        pairs_(static_cast<size_t>(box.size()) * static_cast<size_t>(box.size() - 1) / 2) {
    computeRows(reference);
    computePairs();
  }

  // Some length or angle of some matrix of determinant +1 fails.
  bool anyFails() const { return anyFails_; }

  // A length or an angle of the matrix with these rows fails.
  bool fails(int r1, int r2, int r3) const {
    return row(r1).fails || row(r2).fails || row(r3).fails || pair(r2, r3).fails || pair(r1, r3).fails ||
           pair(r1, r2).fails;
  }

  // The length of the row is within the error of the reference's a, b or c
  // (axis 0, 1, 2); never for a row that stands in no matrix of
  // determinant +1, or fails.
  bool lengthMatches(int r, int axis) const { return (row(r).matches >> axis) & 1u; }

  // The cell of a matrix none of whose lengths and angles fails.
  TransformedCell cellOf(int r1, int r2, int r3) {
    TransformedCell t;
    t.a = row(r1).length;
    t.b = row(r2).length;
    t.c = row(r3).length;
    Pair& alpha = pair(r2, r3);  // new axes 2 and 3
    Pair& beta = pair(r1, r3);
    Pair& gamma = pair(r1, r2);
    t.cosAlpha = cosineOf(alpha, r2, r3);
    t.cosBeta = cosineOf(beta, r1, r3);
    t.cosGamma = cosineOf(gamma, r1, r2);
    t.alpha = angleOf(alpha);
    t.beta = angleOf(beta);
    t.gamma = angleOf(gamma);
    return t;
  }

 private:
  struct Row {
    bool primitive = false;  // can stand in a matrix of determinant +1
    bool fails = false;
    float length = 0;
    std::uint8_t matches = 0;  // bit p: within the error of a, b, c for p = 0, 1, 2
  };
  // The cosine and the angle are formed on first use, as few pairs stand in
  // a matching matrix; NaN until then (a sound cosine is never NaN). A pair
  // whose cosine the bound cannot clear is formed at once, to know whether
  // it fails.
  struct Pair {
    bool fails = false;
    float cosine = std::numeric_limits<float>::quiet_NaN();
    float angle = std::numeric_limits<float>::quiet_NaN();
  };

  const Row& row(int r) const { return rows_[static_cast<size_t>(r)]; }
  // One entry per unordered pair: the scalar product and the product of the
  // lengths are symmetric in the two rows, term by term.
  size_t pairIndex(int j, int k) const {
    if (j < k) std::swap(j, k);
    return static_cast<size_t>(j) * static_cast<size_t>(j - 1) / 2 + static_cast<size_t>(k);
  }
  const Pair& pair(int j, int k) const { return pairs_[pairIndex(j, k)]; }
  Pair& pair(int j, int k) { return pairs_[pairIndex(j, k)]; }

  AxisRow axis(int r) const {
    const IntRow& m = box_.entries(r);
    return {Wide(m[0]), Wide(m[1]), Wide(m[2])};
  }

  void computeRows(const SymmetryReference& reference) {
    const UnitCell& cell = reference.metric.cell;
    const CellErrors& e = reference.errors;
    const float lengths[3] = {cell.a, cell.b, cell.c};
    const float errors[3] = {e.a, e.b, e.c};
    for (int r = 0; r < box_.size(); ++r) {
      Row& row = rows_[static_cast<size_t>(r)];
      row.primitive = primitive_(box_.entries(r));
      if (!row.primitive) continue;
      const Wide squared = squaredLength(metric_, axis(r), kComparisonGrouping);
      row.fails = axisLengthFails(squared);
      if (row.fails) {
        anyFails_ = true;
        continue;
      }
      row.length = axisLength(squared);
      bounds_[static_cast<size_t>(r)] = bound_.termsOf(box_.entries(r), row.length);
      for (int p = 0; p < 3; ++p)
        if (withinError(p, lengths[p], row.length, errors[p])) row.matches |= std::uint8_t(1u << p);
    }
  }

  // The pairs of rows that can stand together in a matrix of determinant
  // +1: both primitive with a primitive cross product, neither failing.
  void computePairs() {
    for (int j = 0; j < box_.size(); ++j) {
      const IntRow& mj = box_.entries(j);
      if (!row(j).primitive || row(j).fails) continue;
      for (int k = j + 1; k < box_.size(); ++k) {
        const IntRow& mk = box_.entries(k);
        if (!row(k).primitive || row(k).fails || CosineBound::cannotFail(bounds_[size_t(j)], bounds_[size_t(k)]))
          continue;
        if (!primitive_(cross(mj, mk))) continue;
        const std::optional<float> cosine = soundAxisCosine(scalarProduct_(mj, mk), row(j).length, row(k).length);
        Pair& p = pair(j, k);
        p.fails = !cosine;
        anyFails_ = anyFails_ || p.fails;
        p.cosine = cosine.value_or(0.0f);
      }
    }
  }

  // Used only for pairs that do not fail.
  float cosineOf(Pair& p, int j, int k) {
    if (std::isnan(p.cosine))
      p.cosine = *soundAxisCosine(scalarProduct_(box_.entries(j), box_.entries(k)), row(j).length, row(k).length);
    return p.cosine;
  }

  float angleOf(Pair& p) {
    if (std::isnan(p.angle)) p.angle = angleDegrees(p.cosine);
    return p.angle;
  }

  const RowBox& box_;
  PrimitiveVectors primitive_;
  WideMetric metric_;
  IntegerScalarProduct scalarProduct_;
  CosineBound bound_;
  std::vector<Row> rows_;
  std::vector<CosineBound::RowTerms> bounds_;
  std::vector<Pair> pairs_;
  bool anyFails_ = false;
};

}  // namespace cellan::detail
