// The cell under the deck's matrix: a report only, the current cell stays.
#include <cmath>

#include "cellan/numeric.hpp"
#include "cellan/run.hpp"

namespace cellan {

void applyUserMatrix(Run& run) {
  RunState& s = run.state;
  const auto& m = s.transformMatrix.m;
  writeSeparator(run);
  run.writeRecord("(' UNIT CELL TRANSFORMATION BY THE FOLLOWING MATRIX :',/,'  WITH ( A B C ) AS COLUMN VECTOR')");
  for (const auto& row : m) run.writeRecord("(15X,F5.2,15X,F5.2,15X,F5.2)", {row[0], row[1], row[2]});
  run.writeRecord("(80X)");
  run.writeRecord("(80X)");
  run.writeRecord("(' CALCULATED UNIT CELL PARAMETERS  ')");

  s.cosAlpha = store(cos(widen(s.cell.alpha)));
  s.cosBeta = store(cos(widen(s.cell.beta)));
  s.cosGamma = store(cos(widen(s.cell.gamma)));
  transformCell(s, s.transformMatrix);

  const TransformedCell& t = s.transformedCell;
  run.writeRecord("(10X,F10.4,10X,F10.4,10X,F10.4)", {t.a, t.b, t.c});
  run.writeRecord("(10X,F10.4,10X,F10.4,10X,F10.4)", {t.alpha, t.beta, t.gamma});
  run.writeRecord("(80X)");
}

}  // namespace cellan
