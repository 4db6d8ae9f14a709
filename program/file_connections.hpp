// The program's files: the deck and the report named in the console
// dialogue, connected with the checks a user's files need.
#pragma once

#include <string>

#include "cellan/files.hpp"

namespace cellan {

// Opens an existing file for reading; a failure is an OPEN failure. A FIFO
// does not hang the open.
void connectDeckFile(DeckFile& deck, const std::string& name);

// Opens or creates the report without changing it; the deck's own file is
// refused as a report. The old contents go when the first record is
// written, so a run that fails before it leaves an old report as it was.
void connectReportFile(ReportFile& report, const std::string& name, const DeckFile& deck);

}  // namespace cellan
