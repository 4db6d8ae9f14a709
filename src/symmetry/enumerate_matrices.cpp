// All integer matrices with entries -N..N, in odometer order with M(1,1)
// fastest, of which those with determinant +1 are compared with the cell.
//
// The result is that of the literal odometer, bit for bit: the same report
// records, counts, mean cell and, on a failure, the same failure at the same
// matrix. The work is arranged around three facts:
// - the matrices of determinant +1 are generated directly, in odometer
//   order, by solving for the first row (cellan/determinant_one.hpp);
// - a transformed length or angle depends only on the row or pair of rows
//   that forms it, so each is computed once per enumeration, with a note of
//   whether it would fail (axis_cache.hpp);
// - only a matrix whose three lengths match can leave the cell or its axes
//   unchanged, so when nothing can fail, only those are visited, and the
//   others are only counted (determinant_one_counts.hpp).
// When some length or angle would fail, every matrix is visited in order and
// the first one that holds a failing length or angle is transformed as the
// per-matrix comparison transforms it, which raises that failure there.
//
// Measured with bench/enumeration_bench.cpp (the cube, multiplicity mode,
// report to /dev/null; x86-64, Release build, medians on a shared machine):
// range 1 takes 2.2 ms by the literal odometer and 0.007 ms here, range 2
// takes 54 ms and 0.014 ms. What is left is the lengths of the rows and the
// matrices whose three lengths match: their cells, comparisons and blocks.
#include <array>
#include <cstdint>

#include "cellan/files.hpp"
#include "axis_cache.hpp"
#include "cell_comparison.hpp"
#include "cellan/separator.hpp"
#include "cellan/determinant_one.hpp"
#include "determinant_one_counts.hpp"

namespace cellan {
namespace {

using detail::AxisCache;
using detail::RowBox;

// Nothing can fail: only a matrix whose three lengths match can match, so
// only those are visited, in odometer order; every other matrix of
// determinant +1 is only counted.
void enumerateWithShortcut(ReportFile& report, const SymmetryReference& reference, ComparisonMode mode,
                           const RowBox& box, AxisCache& cache, SymmetryTally& tally) {
  for (int r3 : cache.rowsMatching(2))
    for (int r2 : cache.rowsMatching(1))
      detail::forEachCompletingRow(box, detail::cross(box.entries(r2), box.entries(r3)), [&](int r1) {
        if (!cache.lengthMatches(r1, 0)) return;
        detail::judgeTransformedCell(report, reference, box.matrix(r1, r2, r3), cache.cellOf(r1, r2, r3), mode,
                                     tally);
      });
  tally.matricesTested += detail::determinantOneCount(box);
}

// Some length or angle fails: every matrix in order. The cache's notes use
// the predicates of the checked functions, so the transformation of the
// first matrix noted fails, at that matrix and with that failure.
void enumerateUpToTheFailure(ReportFile& report, const SymmetryReference& reference, ComparisonMode mode,
                             const RowBox& box, AxisCache& cache, SymmetryTally& tally) {
  detail::forEachDeterminantOne(box, [&](int r1, int r2, int r3) {
    ++tally.matricesTested;
    const Matrix3 trial = box.matrix(r1, r2, r3);
    if (cache.fails(r1, r2, r3)) {
      // Raises the failure. Were a note ever wrong, the matrix would be
      // judged on the transformed cell, as the odometer judges it.
      const TransformedCell t = transformCell(reference.metric, trial, detail::kComparisonGrouping);
      detail::judgeTransformedCell(report, reference, trial, t, mode, tally);
      return;
    }
    if (cache.lengthMatches(r1, 0) && cache.lengthMatches(r2, 1) && cache.lengthMatches(r3, 2))
      detail::judgeTransformedCell(report, reference, trial, cache.cellOf(r1, r2, r3), mode, tally);
  });
}

std::array<float, 6> writeSummary(ReportFile& report, const SymmetryTally& tally, ComparisonMode mode) {
  report.writeRecord("(I5,' MATRICES HAVE BEEN TESTED')", {tally.matricesTested});
  report.writeRecord("(80X)");
  std::array<float, 6> mean{};
  if (mode == ComparisonMode::Buerger) {
    report.writeRecord("(80X)");
    report.writeRecord("(' RESULT OF THE  BUERGER TEST ')");
    report.writeRecord("(I3,' MATRICES LEAVE THE AXES UNCHANGED ')", {tally.axisPreservingCount});
    return mean;
  }
  report.writeRecord("(' RESULTS OF THE MATRIX MULTIPLICITY TEST ')");
  report.writeRecord("(80X)");
  report.writeRecord("(I2,' MATRICES LEAVE THE CELL UNCHANGED')", {tally.cellPreservingCount});
  report.writeRecord("(80X)");
  const Wide count = widen(static_cast<float>(tally.cellPreservingCount));
  for (int p = 0; p < 6; ++p) mean[p] = store(divide(widen(tally.meanCellSums[p]), count));
  report.writeRecord("(' MEAN UNIT CELL VALUES CALCULATED BY THESE MATRICES')");
  report.writeRecord("(5X,F9.4,3X,F9.4,3X,F9.4)", {mean[0], mean[1], mean[2]});
  report.writeRecord("(5X,F9.4,3X,F9.4,3X,F9.4)", {mean[3], mean[4], mean[5]});
  writeSeparator(report);
  return mean;
}

}  // namespace

SymmetryResult enumerateMatrices(ReportFile& report, const SymmetryReference& reference, std::int32_t range,
                                 ComparisonMode mode, MatchList matches) {
  SymmetryResult result;
  result.tally.matchList = matches;
  // Range 0 is the zero matrix alone, of determinant 0.
  if (range >= 1) {
    const RowBox box(range);
    // At most every matrix of determinant +1 matches. Reserved at once, the
    // list is never copied as it grows, and the pages past its last match
    // are never touched: keeping the 54,672 matches of a range-2 run whose
    // every matrix matches then touches 4 MB instead of twice that, and its
    // run with --json takes 98 ms instead of 115 (cellan_summary_bench,
    // BM_EveryMatrixMatchesProcessJson, 2026-12-26).
    if (matches == MatchList::Kept)
      result.tally.matches.reserve(static_cast<std::size_t>(detail::determinantOneCount(box)));
    AxisCache cache(reference, box);
    if (cache.anyFails())
      enumerateUpToTheFailure(report, reference, mode, box, cache, result.tally);
    else
      enumerateWithShortcut(report, reference, mode, box, cache, result.tally);
  }
  result.meanCell = writeSummary(report, result.tally, mode);
  return result;
}

}  // namespace cellan
