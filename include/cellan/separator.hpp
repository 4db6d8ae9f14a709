// The section separator of the report.
#pragma once


namespace cellan {

class ReportFile;

// An empty record, one blank, 78 asterisks and one blank, and another empty
// record.
void writeSeparator(ReportFile& report);

}  // namespace cellan
