// All integer matrices with entries -N..N, in odometer order with M(1,1)
// fastest, of which those with determinant +1 are compared with the cell.
//
// The result is that of the literal odometer, bit for bit, but the work is
// arranged around three facts:
// - the determinant is row1 . (row2 x row3), so for fixed rows 2 and 3 the
//   first rows that give +1 are the solutions of one linear equation, found
//   in odometer order without visiting the others;
// - a transformed length or angle depends only on the row or pair of rows
//   that forms it, so each is computed once per enumeration, with a note of
//   whether its square root, division or arc cosine would fail;
// - only a matrix whose three lengths match can leave the cell or its axes
//   unchanged, so when no length or angle of any matrix can fail, the
//   matrices with a last row that does not match c, or a second row that
//   does not match b, are only counted; their number depends only on the
//   magnitudes of the entries or cofactors and is found once for each.
// When some length or angle would fail, every matrix is checked in order,
// rows 1 to 3 and then the pairs (2,3), (1,3), (1,2) as the transformation
// computes them, and the failure is raised at the same matrix by the same
// computation.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <vector>

#include "../geometry/axis_metric.hpp"
#include "cell_comparison.hpp"

namespace cellan {
namespace {

using detail::AxisRow;
using detail::CellMetric;

constexpr SumGrouping kGrouping = SumGrouping::Comparison;

class Enumeration {
 public:
  Enumeration(Run& run, int range)
      : run_(run),
        s_(run.state),
        n_(range),
        width_(2 * range + 1),
        rowCount_(width_ * width_ * width_),
        metric_(detail::currentMetric(run.state)),
        rows_(static_cast<size_t>(rowCount_)),
        pairs_(static_cast<size_t>(rowCount_) * static_cast<size_t>(rowCount_ - 1) / 2),
        solutionCounts_(static_cast<size_t>(keySpan() * keySpan() * keySpan()), -1),
        lastRowCounts_(solutionCounts_.size(), -1),
        primitive_(solutionCounts_.size(), false) {
    for (int x = 0; x < keySpan(); ++x)
      for (int y = x; y < keySpan(); ++y)
        for (int z = y; z < keySpan(); ++z) primitive_[static_cast<size_t>(keyIndex({x, y, z}))] = std::gcd(std::gcd(x, y), z) == 1;
    computeRows();
    computePairs();
  }

  void run() {
    for (int r3 = 0; r3 < rowCount_; ++r3) {
      if (!anyFailure_ && !matches(r3, 2)) {
        // No matrix with this last row can match or fail: only their number counts.
        const int count = lastRowCount(r3);
        if (count > 0) {
          s_.matricesTested += count;
          last_ = {-1, -1, r3};
        }
        continue;
      }
      for (int r2 = 0; r2 < rowCount_; ++r2) {
        const Cofactors c = cofactors(r2, r3);
        if (!anyFailure_ && !matches(r2, 1)) {
          const int count = solutionCount(c);
          if (count > 0) {
            s_.matricesTested += count;
            last_ = {-1, r2, r3};
          }
          continue;
        }
        forEachSolution(c, [&](int r1) { testMatrix(r1, r2, r3); });
      }
    }
    if (s_.matricesTested == 0) return;
    // The rows of the last matrix counted, where the loop did not visit it.
    if (last_[1] < 0)
      for (int r2 = rowCount_ - 1; last_[1] < 0; --r2)
        if (solutionCount(cofactors(r2, last_[2])) > 0) last_[1] = r2;
    if (last_[0] < 0) last_[0] = lastSolution(cofactors(last_[1], last_[2]));
    leaveLastMatrix();
  }

 private:
  using Cofactors = std::array<int, 3>;

  struct Row {
    std::array<int, 3> m{};
    bool primitive = false;  // entries without a common factor
    bool fails = false;      // its square root or its stored length fails
    float length = 0;
    std::uint8_t matches = 0;  // bit p: within the error of a, b, c for p = 0, 1, 2
  };
  // A NaN cosine marks a pair whose division, stored cosine or arc cosine
  // fails; a NaN angle one not yet computed.
  struct Pair {
    float cosine = 0;
    float angle = std::numeric_limits<float>::quiet_NaN();
    bool fails() const { return std::isnan(cosine); }
  };

  AxisRow axis(int r) const {
    const auto& m = rows_[static_cast<size_t>(r)].m;
    return {Wide(m[0]), Wide(m[1]), Wide(m[2])};
  }
  // One entry per unordered pair: the scalar product and the length product
  // are symmetric in the two rows.
  Pair& pair(int j, int k) {
    if (j < k) std::swap(j, k);
    return pairs_[static_cast<size_t>(j) * static_cast<size_t>(j - 1) / 2 + static_cast<size_t>(k)];
  }
  bool matches(int r, int parameter) const { return (rows_[static_cast<size_t>(r)].matches >> parameter) & 1; }

  void computeRows() {
    const float reference[3] = {s_.cell.a, s_.cell.b, s_.cell.c};
    const float errors[3] = {s_.toleranceErrors.a, s_.toleranceErrors.b, s_.toleranceErrors.c};
    for (int r = 0; r < rowCount_; ++r) {
      Row& row = rows_[static_cast<size_t>(r)];
      row.m = {r % width_ - n_, r / width_ % width_ - n_, r / (width_ * width_) - n_};
      // A row whose entries have a common factor (the zero row included)
      // divides the determinant: it stands in no matrix of determinant +1.
      row.primitive = primitive(row.m);
      if (!row.primitive) continue;
      const Wide q = detail::squaredLength(metric_, axis(r), kGrouping);
      row.fails = sqrtFails(q) || storeFails(sqrt(q));
      if (row.fails) {
        anyFailure_ = true;
        continue;
      }
      row.length = sqrt(q).toFloat();
      for (int p = 0; p < 3; ++p)
        if (detail::withinError(p, reference[p], row.length, errors[p])) row.matches |= std::uint8_t(1u << p);
    }
  }

  // Every pair of rows that can stand together in a matrix of determinant
  // +1: not parallel, neither of them failing.
  void computePairs() {
    for (int j = 0; j < rowCount_; ++j) {
      const Row& rj = rows_[static_cast<size_t>(j)];
      if (rj.fails || !rj.primitive) continue;
      for (int k = j + 1; k < rowCount_; ++k) {
        const Row& rk = rows_[static_cast<size_t>(k)];
        // Two rows stand together in a matrix of determinant +1 only if
        // their cross product is a primitive vector: its scalar product with
        // the third row is the determinant, up to sign.
        if (rk.fails || !rk.primitive || !primitive(cross(rj.m, rk.m))) continue;
        const Wide n = scalarProduct(rj.m, rk.m);
        const Wide denominator = widen(rj.length) * widen(rk.length);
        Pair& p = pair(j, k);
        const Wide quotient = denominator == Wide(0) ? Wide(0) : n / denominator;
        p.cosine = quotient.toFloat();
        if (denominator == Wide(0) || storeFails(quotient) || !(p.cosine >= -1.0f && p.cosine <= 1.0f)) {
          p.cosine = std::numeric_limits<float>::quiet_NaN();
          anyFailure_ = true;
        }
      }
    }
  }

  // detail::scalarProduct in the comparison grouping, with the products of
  // the cell's lengths and cosines formed once; the entry products are
  // small integers, exact either way.
  struct CellProducts {
    Wide cc, aa, bb, abGamma, acBeta, bcAlpha;
  };
  static CellProducts cellProducts(const CellMetric& g) {
    return {g.c * g.c, g.a * g.a, g.b * g.b, (g.a * g.b) * g.cosGamma, (g.a * g.c) * g.cosBeta, (g.b * g.c) * g.cosAlpha};
  }
  Wide scalarProduct(const std::array<int, 3>& j, const std::array<int, 3>& k) const {
    const CellProducts& p = products_;
    return (((p.cc * Wide(j[2] * k[2]) + (p.aa * Wide(j[0] * k[0]) + p.bb * Wide(j[1] * k[1]))) +
             p.abGamma * Wide(j[0] * k[1] + j[1] * k[0])) +
            p.acBeta * Wide(j[0] * k[2] + j[2] * k[0])) +
           p.bcAlpha * Wide(j[1] * k[2] + j[2] * k[1]);
  }

  static std::array<int, 3> cross(const std::array<int, 3>& u, const std::array<int, 3>& v) {
    return {u[1] * v[2] - v[1] * u[2], u[2] * v[0] - v[2] * u[0], u[0] * v[1] - v[0] * u[1]};
  }
  bool primitive(const std::array<int, 3>& v) const { return primitive_[static_cast<size_t>(keyIndex(v))]; }

  // det = M11*c1 + M12*c2 + M13*c3 with the cofactors of the first row,
  // row2 x row3.
  Cofactors cofactors(int r2, int r3) const {
    return cross(rows_[static_cast<size_t>(r2)].m, rows_[static_cast<size_t>(r3)].m);
  }

  // The first rows (as row indices) that make the determinant +1, in odometer
  // order: M(1,3) slowest, then M(1,2), then M(1,1).
  template <typename Visit>
  void forEachSolution(const Cofactors& c, Visit visit) const {
    const int n = n_;
    for (int m13 = -n; m13 <= n; ++m13) {
      for (int m12 = -n; m12 <= n; ++m12) {
        const int rest = 1 - m12 * c[1] - m13 * c[2];  // what M11*c1 must give
        const int base = (m12 + n) * width_ + (m13 + n) * width_ * width_;
        if (c[0] == 0) {
          if (rest != 0) continue;
          for (int m11 = -n; m11 <= n; ++m11) visit(base + m11 + n);
        } else if (rest % c[0] == 0) {
          const int m11 = rest / c[0];
          if (m11 >= -n && m11 <= n) visit(base + m11 + n);
        }
      }
    }
  }

  // The number of solutions depends only on the magnitudes of the cofactors
  // (the box -N..N is symmetric under sign changes and permutations of the
  // entries), so it is found once for each sorted triple of magnitudes; so is
  // the number of matrices with a given last row.
  int keySpan() const { return 2 * n_ * n_ + 1; }
  int keyIndex(const std::array<int, 3>& v) const {
    int x = std::abs(v[0]), y = std::abs(v[1]), z = std::abs(v[2]);
    if (x > y) std::swap(x, y);
    if (y > z) std::swap(y, z);
    if (x > y) std::swap(x, y);
    return (x * keySpan() + y) * keySpan() + z;
  }
  int solutionCount(const Cofactors& c) {
    int& count = solutionCounts_[static_cast<size_t>(keyIndex(c))];
    if (count < 0) {
      count = 0;
      if (c != Cofactors{0, 0, 0}) forEachSolution(c, [&](int) { ++count; });
    }
    return count;
  }
  int lastRowCount(int r3) {
    int& count = lastRowCounts_[static_cast<size_t>(keyIndex(rows_[static_cast<size_t>(r3)].m))];
    if (count < 0) {
      count = 0;
      for (int r2 = 0; r2 < rowCount_; ++r2) count += solutionCount(cofactors(r2, r3));
    }
    return count;
  }
  int lastSolution(const Cofactors& c) const {
    int last = -1;
    forEachSolution(c, [&](int r1) { last = r1; });
    return last;
  }

  // One matrix of determinant +1, given by its three rows.
  void testMatrix(int r1, int r2, int r3) {
    ++s_.matricesTested;
    last_ = {r1, r2, r3};
    if (anyFailure_) {
      const int rows[3] = {r1, r2, r3};
      for (int r : rows)
        if (rows_[static_cast<size_t>(r)].fails) raiseLength(r);
      const int pairs[3][2] = {{r2, r3}, {r1, r3}, {r1, r2}};
      for (const auto& p : pairs)
        if (pair(p[0], p[1]).fails()) raiseCosine(p[0], p[1]);
    }
    if (!(matches(r1, 0) && matches(r2, 1) && matches(r3, 2))) return;
    setTransformedCell(r1, r2, r3);
    detail::judgeTransformedCell(run_);
  }

  // The computation that fails, done as the transformation does it, so the
  // failure is the same one.
  [[noreturn]] void raiseLength(int r) {
    setTrialMatrix(last_);
    detail::axisLength(detail::squaredLength(metric_, axis(r), kGrouping));
    failArithmetic("domain error", "sqrt", "length of a new axis");
  }
  [[noreturn]] void raiseCosine(int j, int k) {
    setTrialMatrix(last_);
    const Wide n = detail::scalarProduct(metric_, axis(j), axis(k), kGrouping);
    detail::angleDegrees(detail::axisCosine(n, rows_[static_cast<size_t>(j)].length, rows_[static_cast<size_t>(k)].length));
    failArithmetic("domain error", "acos", "angle of two new axes");
  }

  void setTrialMatrix(const std::array<int, 3>& rows) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        s_.trialMatrix.m[i][j] = static_cast<float>(rows_[static_cast<size_t>(rows[static_cast<size_t>(i)])].m[j]);
  }

  float angle(Pair& p) {
    if (std::isnan(p.angle)) p.angle = detail::angleDegrees(p.cosine);
    return p.angle;
  }

  void setTransformedCell(int r1, int r2, int r3) {
    setTrialMatrix({r1, r2, r3});
    TransformedCell& t = s_.transformedCell;
    Pair& alpha = pair(r2, r3);
    Pair& beta = pair(r1, r3);
    Pair& gamma = pair(r1, r2);
    t.a = rows_[static_cast<size_t>(r1)].length;
    t.b = rows_[static_cast<size_t>(r2)].length;
    t.c = rows_[static_cast<size_t>(r3)].length;
    t.cosAlpha = alpha.cosine;
    t.cosBeta = beta.cosine;
    t.cosGamma = gamma.cosine;
    t.alpha = angle(alpha);
    t.beta = angle(beta);
    t.gamma = angle(gamma);
  }

  // The comparison leaves the matrix, the cell and the scores of the last
  // matrix tested in the workspace.
  void leaveLastMatrix() {
    setTransformedCell(last_[0], last_[1], last_[2]);
    detail::scoreTransformedCell(s_);
  }

  Run& run_;
  RunState& s_;
  int n_, width_, rowCount_;
  CellMetric metric_;
  CellProducts products_ = cellProducts(metric_);
  std::vector<Row> rows_;
  std::vector<Pair> pairs_;
  std::vector<int> solutionCounts_, lastRowCounts_;
  std::vector<bool> primitive_;  // by sorted magnitudes: no common factor of the entries
  bool anyFailure_ = false;
  std::array<int, 3> last_{};
};

void writeSummary(Run& run) {
  RunState& s = run.state;
  run.writeRecord("(I5,' MATRICES HAVE BEEN TESTED')", {s.matricesTested});
  run.writeRecord("(80X)");
  if (s.options.skipBuergerTest == 8) {
    run.writeRecord("(80X)");
    run.writeRecord("(' RESULT OF THE  BUERGER TEST ')");
    run.writeRecord("(I3,' MATRICES LEAVE THE AXES UNCHANGED ')", {s.axisPreservingCount});
    return;
  }
  run.writeRecord("(' RESULTS OF THE MATRIX MULTIPLICITY TEST ')");
  run.writeRecord("(80X)");
  run.writeRecord("(I2,' MATRICES LEAVE THE CELL UNCHANGED')", {s.cellPreservingCount});
  run.writeRecord("(80X)");
  const Wide count = widen(static_cast<float>(s.cellPreservingCount));
  for (float& sum : s.meanCellSums) sum = store(divide(widen(sum), count));
  const auto& mean = s.meanCellSums;
  run.writeRecord("(' MEAN UNIT CELL VALUES CALCULATED BY THESE MATRICES')");
  run.writeRecord("(5X,F9.4,3X,F9.4,3X,F9.4)", {mean[0], mean[1], mean[2]});
  run.writeRecord("(5X,F9.4,3X,F9.4,3X,F9.4)", {mean[3], mean[4], mean[5]});
  writeSeparator(run);
}

}  // namespace

void enumerateMatrices(Run& run) {
  RunState& s = run.state;
  const int n = s.options.matrixRange;
  s.cellPreservingCount = 0;
  s.matricesTested = 0;
  if (n >= 1) Enumeration(run, n).run();  // range 0: the zero matrix alone, of determinant 0
  // Where the odometer stops.
  for (auto& row : s.testMatrix.m) row.fill(-n);
  s.testMatrix.m[2][2] = n;
  writeSummary(run);
}

}  // namespace cellan
