// The cell under the deck's matrix: a report only, the cell under analysis
// stays.
#include "cellan/files.hpp"
#include "cellan/geometry.hpp"
#include "cellan/separator.hpp"

namespace cellan {

TransformedCell applyUserMatrix(ReportFile& report, const CellMetric& reference, const Matrix3& matrix) {
  writeSeparator(report);
  report.writeRecord("(' UNIT CELL TRANSFORMATION BY THE FOLLOWING MATRIX :',/,'  WITH ( A B C ) AS COLUMN VECTOR')");
  // Two decimals are for display only: an entry of 1/3 prints as 0.33, while transformCell works
  // with the stored value.
  for (const auto& row : matrix.m) report.writeRecord("(15X,F5.2,15X,F5.2,15X,F5.2)", {row[0], row[1], row[2]});
  report.writeRecord("(80X)");
  report.writeRecord("(80X)");
  report.writeRecord("(' CALCULATED UNIT CELL PARAMETERS  ')");

  // No grouping is passed, so the default in the declaration of transformCell sets the order of
  // the additions, and changing it there can alter the last digits here.
  const TransformedCell t = transformCell(reference, matrix);
  report.writeRecord("(10X,F10.4,10X,F10.4,10X,F10.4)", {t.a, t.b, t.c});
  report.writeRecord("(10X,F10.4,10X,F10.4,10X,F10.4)", {t.alpha, t.beta, t.gamma});
  report.writeRecord("(80X)");
  return t;
}

}  // namespace cellan
