/*
 * Writes three records: a rule of asterisks with a blank one before and after.
 */
#include "cellan/files.hpp"
#include "cellan/separator.hpp"

namespace cellan {

void writeSeparator(ReportFile& report) {
  report.writeRecord("(80X)");
  report.writeRecord("(' ****************************************************************************** ')");
  report.writeRecord("(80X)");
}

}  // namespace cellan
