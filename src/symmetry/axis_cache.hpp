// The lengths and angles of the new axes of one enumeration, each computed
// once: a transformed length depends only on the row that forms it, a
// cosine and an angle only on the pair of rows. Each is formed as the
// transformation forms it in the comparison's grouping (axis_metric.hpp):
// the same terms, summed in the same order, rounded at the same points, so
// a cell put together from them is the transformed cell bit for bit. Each
// carries a note of whether the transformation would fail on it, by the
// predicates of the checked functions (numeric.hpp).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "../geometry/axis_metric.hpp"
#include "cell_comparison.hpp"
#include "cellan/determinant_one.hpp"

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

// A proof, in double precision, that no pair of rows of the box has a
// stored cosine that fails, so that the pass over the pairs can be left out
// and each cosine formed only when a matrix uses it.
//
// For rows j, k that can stand together in a matrix of determinant +1, the
// cross product j x k is a nonzero integer vector, and with the metric G
// (positive definite) the Gram identity gives
//     (j.G.j)(k.G.k) - (j.G.k)^2 = det(G) (j x k).G^-1.(j x k)
//                                >= det(G) / lambda_max(G) >= det(G) / trace(G) = D,
// so the real product p = j.G.k has p^2 <= lj^2 lk^2 - D, where lj^2 = j.G.j.
// The extended sums of squaredLength and IntegerScalarProduct round each term
// at most three times and add in five steps, so each lies within E = 2^-56 M
// of its real value, M = N^2 (a + b + c)^2 bounding the sum of the
// magnitudes of the terms of any row of the box. With sj the extended
// squared length, the stored length is at least sqrt(sj) (1 - 2^-64)(1 - 2^-24),
// so the extended denominator is at least (1 - 2^-22) sqrt(sj sk). Then, with
// Q at least every sj and every sj at least 2E, |p_ext| <= sqrt((sj + E)(sk + E)
// - D) + E is below that denominator as soon as D > 2^-21 Q^2 + 4 E Q (square
// both sides); the quotient is then at most 1 in magnitude and nothing fails.
// Q and the least sj come from the stored lengths (sj is within a relative
// 2^-22 of the square of its stored length, which is far from the
// subnormal floats). D is formed from the cell in
// double: det(G) = (abc)^2 (1 - ca^2 - cb^2 - cg^2 + 2 ca cb cg), exact but
// for a few roundings, which the margins below exceed many times over; the
// cosine matrix is positive definite when |cg| < 1 and that factor is
// positive. On a cell of ordinary shape D / Q^2 is near 10^-3 at range 2,
// far above 2^-21; only very flat or very elongated cells fall back.
struct SquaredLengthSpan {
  double least = 0, largest = 0;  // of the stored lengths' squares
};

inline bool everyCosineSound(const CellMetric& m, int range, SquaredLengthSpan span) {
  const double a = m.cell.a, b = m.cell.b, c = m.cell.c;
  const double ca = m.cosAlpha, cb = m.cosBeta, cg = m.cosGamma;
  if (!(a > 0 && b > 0 && c > 0 && std::fabs(cg) < 1 && span.least > 0x1p-100)) return false;
  const double shape = (1 - ca * ca - cb * cb - cg * cg + 2 * ((ca * cb) * cg)) - 0x1p-44;
  if (!(shape > 0)) return false;
  const double abc = (a * b) * c;
  const double d = ((abc * abc) * shape / ((a * a + b * b + c * c) * (1 + 0x1p-40))) * (1 - 0x1p-40);
  const double n = range;
  const double e = 0x1p-56 * (n * n) * ((a + b + c) * (a + b + c)) * (1 + 0x1p-40);
  const double q = span.largest * (1 + 0x1p-20) + e;
  if (!(2 * e < span.least * (1 - 0x1p-20))) return false;
  return d > (0x1p-21 * (q * q) + 4 * e * q) * (1 + 0x1p-40);
}

class AxisCache {
 public:
  AxisCache(const SymmetryReference& reference, const RowBox& box)
      : box_(box),
        primitive_(box),
        metric_(widened(reference.metric)),
        scalarProduct_(metric_),
        rows_(static_cast<size_t>(box.size())) {
    // The bound concerns the rows that do not fail, whatever the others do.
    if (!everyCosineSound(reference.metric, box.range(), computeRows(reference))) checkPairs(reference);
  }

  // Some length or angle of some matrix of determinant +1 fails.
  bool anyFails() const { return anyFails_; }

  // A length or an angle of the matrix with these rows fails.
  bool fails(int r1, int r2, int r3) const {
    return row(r1).fails || row(r2).fails || row(r3).fails || pairFails(r2, r3) || pairFails(r1, r3) ||
           pairFails(r1, r2);
  }

  // The length of the row is within the error of the reference's a, b or c
  // (axis 0, 1, 2); never for a row that stands in no matrix of
  // determinant +1, or fails.
  bool lengthMatches(int r, int axis) const { return (row(r).matches >> axis) & 1u; }

  // The rows whose length matches that axis, in increasing order.
  const std::vector<int>& rowsMatching(int axis) const { return matching_[static_cast<size_t>(axis)]; }

  // The cell of a matrix whose three lengths match and none of whose
  // lengths and angles fails.
  TransformedCell cellOf(int r1, int r2, int r3) {
    TransformedCell t;
    t.a = row(r1).length;
    t.b = row(r2).length;
    t.c = row(r3).length;
    Pair& alpha = formed(r2, r3);  // new axes 2 and 3
    Pair& beta = formed(r1, r3);
    Pair& gamma = formed(r1, r2);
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
    int slot = -1;             // among the rows that match some axis
  };
  // The cosine and the angle of a pair of matching rows, formed on first
  // use, as few pairs stand in a matching matrix; NaN until then (a sound
  // cosine is never NaN).
  struct Pair {
    float cosine = std::numeric_limits<float>::quiet_NaN();
    float angle = std::numeric_limits<float>::quiet_NaN();
  };

  const Row& row(int r) const { return rows_[static_cast<size_t>(r)]; }
  // One entry per unordered pair: the scalar product and the product of the
  // lengths are symmetric in the two rows, term by term.
  static size_t pairIndex(int j, int k) {
    if (j < k) std::swap(j, k);
    return static_cast<size_t>(j) * static_cast<size_t>(j - 1) / 2 + static_cast<size_t>(k);
  }
  bool pairFails(int j, int k) const { return !pairFails_.empty() && j != k && pairFails_[pairIndex(j, k)]; }
  Pair& formed(int j, int k) {
    const size_t sj = static_cast<size_t>(row(j).slot), sk = static_cast<size_t>(row(k).slot);
    return formed_[std::max(sj, sk) * slots_ + std::min(sj, sk)];
  }

  AxisRow axis(int r) const {
    const IntRow& m = box_.entries(r);
    return {Wide(m[0]), Wide(m[1]), Wide(m[2])};
  }

  SquaredLengthSpan computeRows(const SymmetryReference& reference) {
    const UnitCell& cell = reference.metric.cell;
    const CellErrors& e = reference.errors;
    const float lengths[3] = {cell.a, cell.b, cell.c};
    const float errors[3] = {e.a, e.b, e.c};
    SquaredLengthSpan span{std::numeric_limits<double>::infinity(), 0};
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
      const double square = double(row.length) * double(row.length);
      span.least = std::min(span.least, square);
      span.largest = std::max(span.largest, square);
      for (int p = 0; p < 3; ++p)
        if (withinError(p, lengths[p], row.length, errors[p])) {
          row.matches |= std::uint8_t(1u << p);
          matching_[static_cast<size_t>(p)].push_back(r);
        }
      if (row.matches) row.slot = static_cast<int>(slots_++);
    }
    formed_.resize(slots_ * slots_);
    return span;
  }

  // The pairs of rows that can stand together in a matrix of determinant
  // +1: both primitive with a primitive cross product, neither failing;
  // those the bound in double cannot clear are formed at once, to know
  // whether they fail.
  void checkPairs(const SymmetryReference& reference) {
    const CosineBound bound(reference.metric);
    std::vector<CosineBound::RowTerms> terms(static_cast<size_t>(box_.size()));
    for (int r = 0; r < box_.size(); ++r)
      if (row(r).primitive && !row(r).fails) terms[size_t(r)] = bound.termsOf(box_.entries(r), row(r).length);
    pairFails_.assign(static_cast<size_t>(box_.size()) * static_cast<size_t>(box_.size() - 1) / 2, false);
    for (int j = 0; j < box_.size(); ++j) {
      const IntRow& mj = box_.entries(j);
      if (!row(j).primitive || row(j).fails) continue;
      for (int k = j + 1; k < box_.size(); ++k) {
        const IntRow& mk = box_.entries(k);
        if (!row(k).primitive || row(k).fails || CosineBound::cannotFail(terms[size_t(j)], terms[size_t(k)]))
          continue;
        if (!primitive_(cross(mj, mk))) continue;
        const bool fails = !soundAxisCosine(scalarProduct_(mj, mk), row(j).length, row(k).length);
        pairFails_[pairIndex(j, k)] = fails;
        anyFails_ = anyFails_ || fails;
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
  std::vector<Row> rows_;
  std::vector<int> matching_[3];
  size_t slots_ = 0;
  std::vector<Pair> formed_;     // slots x slots, the lower triangle used
  std::vector<bool> pairFails_;  // per unordered pair, when the pairs were checked
  bool anyFails_ = false;
};

}  // namespace cellan::detail
