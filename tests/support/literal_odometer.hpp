// The matrix enumeration done the long way, as the reference of the
// equivalence tests and the benchmark: every one of the (2N+1)^9 integer
// matrices with entries -N..N in odometer order with M(1,1) fastest, the
// determinant by its cofactor expansion, the per-matrix comparison for each
// determinant of exactly +1, then the summary of the mode.
#pragma once

#include <array>
#include <cstdint>

#include "cellan/files.hpp"
#include "cellan/lattice_symmetry.hpp"
#include "cellan/numeric.hpp"
#include "cellan/separator.hpp"

namespace cellan::testing {

// `tally` counts as the enumeration goes, so after an arithmetic failure it
// holds the failure point: the failing matrix is number matricesTested.
inline SymmetryResult literalEnumeration(ReportFile& report, const SymmetryReference& reference, int range,
                                         ComparisonMode mode, SymmetryTally& tally) {
  tally = {};
  const int n = range;
  std::array<int, 9> digits;  // M(1,1), M(1,2), M(1,3), M(2,1), ... M(3,3): fastest first
  digits.fill(-n);
  for (;;) {
    const auto m = [&](int i, int j) { return digits[static_cast<size_t>(3 * (i - 1) + (j - 1))]; };
    const int det = m(1, 1) * (m(2, 2) * m(3, 3) - m(3, 2) * m(2, 3)) +
                    m(1, 3) * (m(2, 1) * m(3, 2) - m(3, 1) * m(2, 2)) +
                    m(1, 2) * (m(2, 3) * m(3, 1) - m(3, 3) * m(2, 1));
    if (det == 1) {
      ++tally.matricesTested;
      Matrix3 trial;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) trial.m[i][j] = static_cast<float>(m(i + 1, j + 1));
      compareTransformedCell(report, reference, trial, mode, tally);
    }
    size_t digit = 0;
    for (; digit < 9; ++digit) {
      if (digits[digit] < n) {
        ++digits[digit];
        break;
      }
      digits[digit] = -n;
    }
    if (digit == 9) break;
  }

  SymmetryResult result;
  result.tally = tally;
  report.writeRecord("(I5,' MATRICES HAVE BEEN TESTED')", {tally.matricesTested});
  report.writeRecord("(80X)");
  if (mode == ComparisonMode::Buerger) {
    report.writeRecord("(80X)");
    report.writeRecord("(' RESULT OF THE  BUERGER TEST ')");
    report.writeRecord("(I3,' MATRICES LEAVE THE AXES UNCHANGED ')", {tally.axisPreservingCount});
    return result;
  }
  report.writeRecord("(' RESULTS OF THE MATRIX MULTIPLICITY TEST ')");
  report.writeRecord("(80X)");
  report.writeRecord("(I2,' MATRICES LEAVE THE CELL UNCHANGED')", {tally.cellPreservingCount});
  report.writeRecord("(80X)");
  for (size_t p = 0; p < 6; ++p)
    result.meanCell[p] =
        store(divide(widen(tally.meanCellSums[p]), widen(static_cast<float>(tally.cellPreservingCount))));
  report.writeRecord("(' MEAN UNIT CELL VALUES CALCULATED BY THESE MATRICES')");
  report.writeRecord("(5X,F9.4,3X,F9.4,3X,F9.4)", {result.meanCell[0], result.meanCell[1], result.meanCell[2]});
  report.writeRecord("(5X,F9.4,3X,F9.4,3X,F9.4)", {result.meanCell[3], result.meanCell[4], result.meanCell[5]});
  writeSeparator(report);
  return result;
}

}  // namespace cellan::testing
