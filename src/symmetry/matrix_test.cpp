// The matrix multiplicity test on the current cell, or its deferral to the
// reduced cell when the range or an angle would make it too long.
#include <cmath>

#include "cellan/numeric.hpp"
#include "cellan/run.hpp"

namespace cellan {

bool runMatrixTest(Run& run) {
  RunState& s = run.state;
  RunOptions& o = s.options;
  if (o.skipMatrixTest != 0) return false;
  writeSeparator(run);
  run.writeRecord("('  >>>  MATRIX MULTIPLICITY TEST <<<',/)");

  const auto& deg = s.cellAnglesDeg;
  if (deg[0] > 140.0f || deg[1] > 140.0f || deg[2] > 140.0f || deg[0] < 30.0f || deg[1] < 30.0f || deg[2] < 30.0f)
    o.matrixRange = 3;
  if (o.matrixRange > 2) {
    o.skipNiggli = 8;
    run.writeRecord("(80X)");
    run.writeRecord("(' THE CALCULATION OF THE MATRIX MULTIPLICITY NEEDS ')");
    run.writeRecord("(' TOO MUCH TIME FROM YOUR CELL ')");
    run.writeRecord("(' THE PROGRAM CALCULATES FIRST THE NIGGLI CELL ')");
    run.writeRecord("(' ON WHICH IT PERFORMS THE FOLLOWING CALCULATIONS ')");
    run.writeRecord("(80X)");
    o.matrixRange = 1;
    return true;
  }
  s.cosAlpha = store(cos(widen(s.cell.alpha)));
  s.cosBeta = store(cos(widen(s.cell.beta)));
  s.cosGamma = store(cos(widen(s.cell.gamma)));
  enumerateMatrices(run);
  return false;
}

}  // namespace cellan
