// All integer matrices with entries -N..N, in odometer order with M(1,1)
// fastest, of which those with determinant +1 are compared with the cell.
//
// Two facts make the enumeration cheap without changing a single result:
// the determinant is row1 . (row2 x row3), so for fixed rows 2 and 3 and
// fixed M(1,2), M(1,3) at most one M(1,1) (or every one, when the cofactor
// is 0) gives +1; and a transformed length or angle depends only on the row
// or pair of rows that forms it, so each is computed once per enumeration.
// A matrix is judged in full only when its three lengths match, since no
// other can leave the cell or its axes unchanged; every other matrix still
// passes through the same square-root, division and arc-cosine checks, in
// the same order, so an arithmetic failure ends the run at the same matrix.
#include <vector>

#include "../geometry/axis_metric.hpp"
#include "cell_comparison.hpp"

namespace cellan {
namespace {

using detail::AxisRow;
using detail::CellMetric;

class TrialCache {
 public:
  TrialCache(const RunState& s, int range)
      : range_(range), width_(2 * range + 1), rowCount_(width_ * width_ * width_), metric_(detail::currentMetric(s)),
        rows_(static_cast<size_t>(rowCount_)), pairs_(static_cast<size_t>(rowCount_) * static_cast<size_t>(rowCount_)) {
    const float reference[3] = {s.cell.a, s.cell.b, s.cell.c};
    const float errors[3] = {s.toleranceErrors.a, s.toleranceErrors.b, s.toleranceErrors.c};
    for (int p = 0; p < 3; ++p) {
      reference_[p] = reference[p];
      errors_[p] = errors[p];
    }
  }

  int width() const { return width_; }
  int rowCount() const { return rowCount_; }
  int entry(int row, int column) const {
    int r = row;
    for (int i = 0; i < column; ++i) r /= width_;
    return r % width_ - range_;
  }

  struct Row {
    bool known = false;
    bool negative = false;  // the squared length is below zero
    float length = 0;
    bool matches[3] = {false, false, false};  // within the error of a, b, c
  };
  struct Pair {
    bool known = false;
    bool angleKnown = false;
    float cosine = 0;
    float angle = 0;
  };

  const Row& row(int r) {
    Row& row = rows_[static_cast<size_t>(r)];
    if (!row.known) {
      const Wide q = detail::squaredLength(metric_, axisRow(r), SumGrouping::Comparison);
      row.negative = !(q >= 0);
      if (!row.negative) {
        row.length = detail::axisLength(q);
        for (int p = 0; p < 3; ++p) row.matches[p] = detail::withinError(p, reference_[p], row.length, errors_[p]);
      }
      row.known = true;
    }
    return row;
  }

  // The cosine of two new axes, with the checks of its division and arc cosine.
  Pair& pair(int j, int k) {
    if (j > k) std::swap(j, k);  // the scalar product and the length product are symmetric
    Pair& pair = pairs_[static_cast<size_t>(j) * static_cast<size_t>(rowCount_) + static_cast<size_t>(k)];
    if (!pair.known) {
      const Wide n = detail::scalarProduct(metric_, axisRow(j), axisRow(k), SumGrouping::Comparison);
      pair.cosine = detail::axisCosine(n, rows_[static_cast<size_t>(j)].length, rows_[static_cast<size_t>(k)].length);
      if (!(pair.cosine >= -1.0f && pair.cosine <= 1.0f)) checkedAcos(widen(pair.cosine));
      pair.known = true;
    }
    return pair;
  }

  float angle(Pair& pair) {
    if (!pair.angleKnown) {
      pair.angle = detail::angleDegrees(pair.cosine);
      pair.angleKnown = true;
    }
    return pair.angle;
  }

 private:
  AxisRow axisRow(int r) const {
    return {static_cast<Wide>(entry(r, 0)), static_cast<Wide>(entry(r, 1)), static_cast<Wide>(entry(r, 2))};
  }

  int range_, width_, rowCount_;
  CellMetric metric_;
  float reference_[3]{}, errors_[3]{};
  std::vector<Row> rows_;
  std::vector<Pair> pairs_;
};

// One matrix of determinant +1 given by the indices of its three rows.
void testMatrix(Run& run, TrialCache& cache, const int rowIndex[3]) {
  RunState& s = run.state;
  ++s.matricesTested;
  const TrialCache::Row* rows[3];
  for (int i = 0; i < 3; ++i) {
    rows[i] = &cache.row(rowIndex[i]);
    if (rows[i]->negative) checkedSqrt(-1.0L);
  }
  TrialCache::Pair& alpha = cache.pair(rowIndex[1], rowIndex[2]);
  TrialCache::Pair& beta = cache.pair(rowIndex[0], rowIndex[2]);
  TrialCache::Pair& gamma = cache.pair(rowIndex[0], rowIndex[1]);
  if (!(rows[0]->matches[0] && rows[1]->matches[1] && rows[2]->matches[2])) return;

  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      s.testMatrix.m[i][j] = cache.entry(rowIndex[i], j);
      s.trialMatrix.m[i][j] = static_cast<float>(s.testMatrix.m[i][j]);
    }
  TransformedCell& t = s.transformedCell;
  t.a = rows[0]->length;
  t.b = rows[1]->length;
  t.c = rows[2]->length;
  t.cosAlpha = alpha.cosine;
  t.cosBeta = beta.cosine;
  t.cosGamma = gamma.cosine;
  t.alpha = cache.angle(alpha);
  t.beta = cache.angle(beta);
  t.gamma = cache.angle(gamma);
  detail::judgeTransformedCell(run);
}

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

  if (n >= 1) {
    TrialCache cache(s, n);
    const int width = cache.width();
    for (int r3 = 0; r3 < cache.rowCount(); ++r3) {
      const int m31 = cache.entry(r3, 0), m32 = cache.entry(r3, 1), m33 = cache.entry(r3, 2);
      for (int r2 = 0; r2 < cache.rowCount(); ++r2) {
        const int m21 = cache.entry(r2, 0), m22 = cache.entry(r2, 1), m23 = cache.entry(r2, 2);
        // det = M11*c1 + M12*c2 + M13*c3
        const int c1 = m22 * m33 - m32 * m23;
        const int c2 = m23 * m31 - m33 * m21;
        const int c3 = m21 * m32 - m31 * m22;
        if (c1 == 0 && c2 == 0 && c3 == 0) continue;
        for (int m13 = -n; m13 <= n; ++m13) {
          for (int m12 = -n; m12 <= n; ++m12) {
            const int rest = 1 - m12 * c2 - m13 * c3;  // what M11*c1 must give
            const int base = (m12 + n) * width + (m13 + n) * width * width;
            if (c1 == 0) {
              if (rest != 0) continue;
              for (int m11 = -n; m11 <= n; ++m11) {
                const int rows[3] = {base + m11 + n, r2, r3};
                testMatrix(run, cache, rows);
              }
            } else if (rest % c1 == 0) {
              const int m11 = rest / c1;
              if (m11 < -n || m11 > n) continue;
              const int rows[3] = {base + m11 + n, r2, r3};
              testMatrix(run, cache, rows);
            }
          }
        }
      }
    }
  }
  // Where the odometer stops.
  for (auto& row : s.testMatrix.m) row.fill(-n);
  s.testMatrix.m[2][2] = n;
  writeSummary(run);
}

}  // namespace cellan
