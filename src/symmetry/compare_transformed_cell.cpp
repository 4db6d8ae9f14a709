/*
 * Decides whether a matrix carries the reference cell onto itself within the errors, and records
 * the matrices that do. compareTransformedCell transforms the cell and hands it to
 * judgeTransformedCell, which can also be given a cell formed elsewhere. There compareCells
 * gathers differences, counts and angle flags, and the mode picks which verdict on them counts. A
 * match writes its block to the report and updates the tally that the caller carries from matrix
 * to matrix.
 */
#include "cellan/files.hpp"
#include "cell_comparison.hpp"

namespace cellan {

CellComparison compareCells(const CellMetric& reference, const TransformedCell& t, const CellErrors& e) {
  CellComparison cmp;
  const UnitCell& r = reference.cell;
  const float references[6] = {r.a, r.b, r.c, r.alpha, r.beta, r.gamma};
  const float transformed[6] = {t.a, t.b, t.c, t.alpha, t.beta, t.gamma};
  const float errors[6] = {e.a, e.b, e.c, e.alpha, e.beta, e.gamma};
  int lengthsWithin = 0;
  for (int p = 0; p < 6; ++p) {
    const Wide difference = detail::parameterDifference(references[p], transformed[p]);
    cmp.differences[p] = store(difference);
    if (detail::errorCovers(p, difference, errors[p])) {
      ++cmp.matchCount;
      // Lengths are also counted apart: if a, b and alpha are within error but c is not,
      // matchCount is 3 while lengthsKept is false.
      if (p < 3) ++lengthsWithin;
    }
  }
  cmp.lengthsKept = lengthsWithin == 3;

  // Both groups use the threshold 90 - e: the lower group is not 90 + e.
  const Wide t1 = Wide(90) - widen(e.alpha), t2 = Wide(90) - widen(e.beta), t3 = Wide(90) - widen(e.gamma);
  // The comparisons are strict. With errors of 2 the thresholds are 88: 89, 91, 90 is upper, 87,
  // 86, 85 is lower, and 89, 89, 87 or any angle of exactly 88 is neither.
  const bool upper = widen(t.alpha) > t1 && widen(t.beta) > t2 && widen(t.gamma) > t3;
  const bool lower = !upper && widen(t.alpha) < t1 && widen(t.beta) < t2 && widen(t.gamma) < t3;
  cmp.anglesOnOneSide = upper || lower;

  // Angles of 88, 91 and 90 give a deviation of 3.
  cmp.deviation = store((fabs(widen(t.alpha) - Wide(90)) + fabs(widen(t.beta) - Wide(90))) +
                        fabs(widen(t.gamma) - Wide(90)));
  return cmp;
}

namespace detail {
namespace {

// The heading, then the matrix row by row with the new lengths beside row 1
// and the new angles beside row 2.
void writeMatrixBlock(ReportFile& report, const RecordFormat& heading, const Matrix3& trial,
                      const TransformedCell& t) {
  const auto& m = trial.m;
  constexpr const char* kBlockRow = "(3X,F5.2,3X,F5.2,3X,F5.2,10X,F10.4,3X,F10.4,3X,F10.4)";
  report.writeRecord(heading);
  report.writeRecord(kBlockRow, {m[0][0], m[0][1], m[0][2], t.a, t.b, t.c});
  report.writeRecord(kBlockRow, {m[1][0], m[1][1], m[1][2], t.alpha, t.beta, t.gamma});
  report.writeRecord("(3X,F5.2,3X,F5.2,3X,F5.2)", {m[2][0], m[2][1], m[2][2]});
}

}  // namespace

// `t` must already be the cell of `trial`, since nothing here recomputes it. matricesTested is
// left to the caller.
void judgeTransformedCell(ReportFile& report, const SymmetryReference& reference, const Matrix3& trial,
                          const TransformedCell& t, ComparisonMode mode, SymmetryTally& tally) {
  const CellComparison cmp = compareCells(reference.metric, t, reference.errors);
  const float transformed[6] = {t.a, t.b, t.c, t.alpha, t.beta, t.gamma};
  if (mode == ComparisonMode::Multiplicity && leavesCellUnchanged(cmp)) {
    writeMatrixBlock(report, "(' THE FOLLOWING MATRIX LEAVE THE CELL UNCHANGED ')", trial, t);
    // Each addition goes through store, so the order of the matrices can affect the last digits.
    // writeSummary divides these sums by cellPreservingCount, so both must grow together.
    for (int p = 0; p < 6; ++p) tally.meanCellSums[p] = store(widen(tally.meanCellSums[p]) + widen(transformed[p]));
    ++tally.cellPreservingCount;
    if (tally.matchList == MatchList::Kept) tally.matches.push_back({trial, t, cmp.deviation});
  }
  // This mode adds nothing to meanCellSums; writeSummary returns a mean of zeros for it.
  if (mode == ComparisonMode::Buerger && leavesAxesUnchanged(cmp)) {
    writeMatrixBlock(report, "(' THE FOLLOWING MATRIX LEAVE THE AXES UNCHANGED ')", trial, t);
    report.writeRecord("(' THE DEVIATION OF THIS CELL IS ',F6.2,'DEGREES')", {cmp.deviation});
    ++tally.axisPreservingCount;
    if (tally.matchList == MatchList::Kept) tally.matches.push_back({trial, t, cmp.deviation});
  }
}

}  // namespace detail

void compareTransformedCell(ReportFile& report, const SymmetryReference& reference, const Matrix3& trial,
                            ComparisonMode mode, SymmetryTally& tally) {
  // Transforming comes first, so a failure raised here leaves no block and no count for this
  // matrix.
  const TransformedCell t = transformCell(reference.metric, trial, SumGrouping::Comparison);
  detail::judgeTransformedCell(report, reference, trial, t, mode, tally);
}

}  // namespace cellan
