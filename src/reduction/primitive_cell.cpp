// The primitive cell of a centred lattice, from a fixed matrix per centring.
#include <cmath>

#include "cellan/numeric.hpp"
#include "cellan/run.hpp"

namespace cellan {

bool primitiveMatrixFor(std::int32_t centring, Matrix3& matrix) {
  switch (centring) {
    case kPrimitive:
      matrix.m = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
      return true;
    case kCCentred:  // (a + b)/2, b, c
      matrix.m = {{{0.5f, 0.5f, 0}, {0, 1, 0}, {0, 0, 1}}};
      return true;
    case kBodyCentred:  // a, b, (a + b + c)/2
      matrix.m = {{{1, 0, 0}, {0, 1, 0}, {0.5f, 0.5f, 0.5f}}};
      return true;
    case kFaceCentred:  // (a + b)/2, (b + c)/2, (a - b)/2
      matrix.m = {{{0.5f, 0.5f, 0}, {0, 0.5f, 0.5f}, {0.5f, -0.5f, 0}}};
      return true;
    default:
      return false;
  }
}

void makePrimitiveCell(Run& run) {
  RunState& s = run.state;
  writeSeparator(run);
  Matrix3 matrix;
  if (!primitiveMatrixFor(s.centring, matrix)) {
    // No transformation: the reduction starts from the current cell in degrees.
    s.cell.alpha = s.cellAnglesDeg[0];
    s.cell.beta = s.cellAnglesDeg[1];
    s.cell.gamma = s.cellAnglesDeg[2];
    return;
  }
  s.transformMatrix = matrix;
  run.writeRecord("(' A PRIMITIVE UNIT CELL IS OBTAINED BY THE MATRIX : ')");
  for (const auto& row : matrix.m) run.writeRecord("(15X,F5.2,15X,F5.2,15X,F5.2)", {row[0], row[1], row[2]});

  s.cosAlpha = store(cos(widen(s.cell.alpha)));
  s.cosBeta = store(cos(widen(s.cell.beta)));
  s.cosGamma = store(cos(widen(s.cell.gamma)));
  transformCell(s, s.transformMatrix);

  const TransformedCell& t = s.transformedCell;
  run.writeRecord("(80X)");
  run.writeRecord("(' UNIT CELL PARAMETERS OF THE NON REDUCED PRIMITIVE CELL')");
  run.writeRecord("(10X,F10.4,10X,F10.4,10X,F10.4)", {t.a, t.b, t.c});
  run.writeRecord("(10X,F10.4,10X,F10.4,10X,F10.4)", {t.alpha, t.beta, t.gamma});

  s.cell = {t.a, t.b, t.c, t.alpha, t.beta, t.gamma};
  s.cellAnglesDeg = {t.alpha, t.beta, t.gamma};
}

}  // namespace cellan
