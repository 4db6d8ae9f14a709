// The primitive cell of a centred lattice, from a fixed matrix per centring.
#include "cellan/files.hpp"
#include "cellan/numeric.hpp"
#include "cellan/reduction.hpp"
#include "cellan/separator.hpp"

namespace cellan {

// The table's entries over 2: halves and wholes, exact in single precision.
std::optional<Matrix3> primitiveMatrixFor(std::int32_t centring) {
  const std::optional<Centring> c = centringOfCode(centring);
  if (!c) return std::nullopt;
  const IntRows twice = twicePrimitiveAxes(*c);
  Matrix3 matrix;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) matrix.m[i][j] = store(widen(static_cast<float>(twice[i][j])) / Wide(2));
  return matrix;
}

UnitCell makePrimitiveCell(ReportFile& report, const CellMetric& input, std::int32_t centring) {
  writeSeparator(report);
  const std::optional<Matrix3> matrix = primitiveMatrixFor(centring);
  if (!matrix) return input.cell;  // no transformation: the reduction starts from the input cell
  report.writeRecord("(' A PRIMITIVE UNIT CELL IS OBTAINED BY THE MATRIX : ')");
  for (const auto& row : matrix->m) report.writeRecord("(15X,F5.2,15X,F5.2,15X,F5.2)", {row[0], row[1], row[2]});

  const TransformedCell t = transformCell(input, *matrix);
  report.writeRecord("(80X)");
  report.writeRecord("(' UNIT CELL PARAMETERS OF THE NON REDUCED PRIMITIVE CELL')");
  report.writeRecord("(10X,F10.4,10X,F10.4,10X,F10.4)", {t.a, t.b, t.c});
  report.writeRecord("(10X,F10.4,10X,F10.4,10X,F10.4)", {t.alpha, t.beta, t.gamma});
  return {t.a, t.b, t.c, t.alpha, t.beta, t.gamma};
}

}  // namespace cellan
