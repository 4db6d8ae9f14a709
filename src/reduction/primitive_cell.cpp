// The primitive cell of a centred lattice, from a fixed matrix per centring.
#include "cellan/files.hpp"
#include "cellan/reduction.hpp"
#include "cellan/separator.hpp"

namespace cellan {

std::optional<Matrix3> primitiveMatrixFor(std::int32_t centring) {
  Matrix3 matrix;
  switch (centring) {
    case kPrimitive:
      matrix.m = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
      return matrix;
    case kCCentred:  // (a + b)/2, b, c
      matrix.m = {{{0.5f, 0.5f, 0}, {0, 1, 0}, {0, 0, 1}}};
      return matrix;
    case kBodyCentred:  // a, b, (a + b + c)/2
      matrix.m = {{{1, 0, 0}, {0, 1, 0}, {0.5f, 0.5f, 0.5f}}};
      return matrix;
    case kFaceCentred:  // (a + b)/2, (b + c)/2, (a - b)/2
      matrix.m = {{{0.5f, 0.5f, 0}, {0, 0.5f, 0.5f}, {0.5f, -0.5f, 0}}};
      return matrix;
    default:
      return std::nullopt;
  }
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
