#include <cmath>

#include "cell_comparison.hpp"

namespace cellan {
namespace detail {

void scoreTransformedCell(RunState& s) {
  const TransformedCell& t = s.transformedCell;
  const CellErrors& e = s.toleranceErrors;
  CellComparison& cmp = s.comparison;
  cmp.matchCount = 0;
  cmp.axisScore = 0;

  const float reference[6] = {s.cell.a, s.cell.b, s.cell.c, s.cellAnglesDeg[0], s.cellAnglesDeg[1], s.cellAnglesDeg[2]};
  const float transformed[6] = {t.a, t.b, t.c, t.alpha, t.beta, t.gamma};
  const float errors[6] = {e.a, e.b, e.c, e.alpha, e.beta, e.gamma};
  for (int p = 0; p < 6; ++p) {
    cmp.differences[p] = store(fabs(widen(reference[p]) - widen(transformed[p])));
    if (withinError(p, reference[p], transformed[p], errors[p])) {
      ++cmp.matchCount;
      if (p < 3) ++cmp.axisScore;
    }
  }

  // Both groups use the threshold 90 - e: the lower group is not 90 + e.
  const Wide t1 = Wide(90) - widen(e.alpha), t2 = Wide(90) - widen(e.beta), t3 = Wide(90) - widen(e.gamma);
  const bool upper = widen(t.alpha) > t1 && widen(t.beta) > t2 && widen(t.gamma) > t3;
  const bool lower = !upper && widen(t.alpha) < t1 && widen(t.beta) < t2 && widen(t.gamma) < t3;
  if (upper || lower) cmp.axisScore += 2;

  cmp.deviation = store((fabs(widen(t.alpha) - Wide(90)) + fabs(widen(t.beta) - Wide(90))) +
                        fabs(widen(t.gamma) - Wide(90)));
}

// The heading, then the matrix row by row with the new lengths beside row 1
// and the new angles beside row 2.
static void writeMatrixBlock(Run& run, const char* heading) {
  const auto& m = run.state.trialMatrix.m;
  const TransformedCell& t = run.state.transformedCell;
  constexpr const char* kBlockRow = "(3X,F5.2,3X,F5.2,3X,F5.2,10X,F10.4,3X,F10.4,3X,F10.4)";
  run.writeRecord(heading);
  run.writeRecord(kBlockRow, {m[0][0], m[0][1], m[0][2], t.a, t.b, t.c});
  run.writeRecord(kBlockRow, {m[1][0], m[1][1], m[1][2], t.alpha, t.beta, t.gamma});
  run.writeRecord("(3X,F5.2,3X,F5.2,3X,F5.2)", {m[2][0], m[2][1], m[2][2]});
}

void judgeTransformedCell(Run& run) {
  RunState& s = run.state;
  scoreTransformedCell(s);
  const TransformedCell& t = s.transformedCell;
  const CellComparison& cmp = s.comparison;
  const float transformed[6] = {t.a, t.b, t.c, t.alpha, t.beta, t.gamma};

  const bool buergerMode = s.options.skipBuergerTest == 8;
  if (cmp.matchCount == 6 && !buergerMode) {
    writeMatrixBlock(run, "(' THE FOLLOWING MATRIX LEAVE THE CELL UNCHANGED ')");
    for (int p = 0; p < 6; ++p) s.meanCellSums[p] = store(widen(s.meanCellSums[p]) + widen(transformed[p]));
    ++s.cellPreservingCount;
  }
  if (cmp.axisScore == 5 && buergerMode) {
    writeMatrixBlock(run, "(' THE FOLLOWING MATRIX LEAVE THE AXES UNCHANGED ')");
    run.writeRecord("(' THE DEVIATION OF THIS CELL IS ',F6.2,'DEGREES')", {cmp.deviation});
    ++s.axisPreservingCount;
  }
}

}  // namespace detail

void compareTransformedCell(Run& run) {
  transformCell(run.state, run.state.trialMatrix, SumGrouping::Comparison);
  detail::judgeTransformedCell(run);
}

}  // namespace cellan
