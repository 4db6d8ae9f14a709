// The matrix multiplicity test's heading and its deferral to the reduced
// cell when the range or an angle would make it too long.
#include "cellan/files.hpp"
#include "cellan/lattice_symmetry.hpp"
#include "cellan/separator.hpp"

namespace cellan {

bool matrixTestIsDeferred(std::int32_t range, const UnitCell& cell) {
  const float angles[3] = {cell.alpha, cell.beta, cell.gamma};
  for (float angle : angles)
    if (angle > 140.0f || angle < 30.0f) return true;
  return range > 2;
}

void writeMatrixTestHeading(ReportFile& report) {
  writeSeparator(report);
  report.writeRecord("('  >>>  MATRIX MULTIPLICITY TEST <<<',/)");
}

void writeDeferralNotice(ReportFile& report) {
  report.writeRecord("(80X)");
  report.writeRecord("(' THE CALCULATION OF THE MATRIX MULTIPLICITY NEEDS ')");
  report.writeRecord("(' TOO MUCH TIME FROM YOUR CELL ')");
  report.writeRecord("(' THE PROGRAM CALCULATES FIRST THE NIGGLI CELL ')");
  report.writeRecord("(' ON WHICH IT PERFORMS THE FOLLOWING CALCULATIONS ')");
  report.writeRecord("(80X)");
}

}  // namespace cellan
