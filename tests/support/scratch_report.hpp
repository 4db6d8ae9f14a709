// A report in a scratch file, for calling one phase on values a test gives
// it and reading back the records that phase wrote.
#pragma once

#include <string>
#include <vector>

#include "cellan/files.hpp"
#include "program/file_connections.hpp"
#include "support/run_helpers.hpp"

namespace cellan::testing {

struct ScratchReport {
  ScratchDir dir;
  DeckFile deck;  // never connected: the report's open refuses only the deck itself
  ReportFile report;

  ScratchReport() { cellan::connectReportFile(report, dir.file("report.txt"), deck); }

  std::vector<std::string> records() {
    report.flush();
    return reportRecords(dir.read("report.txt"));
  }
};

}  // namespace cellan::testing
