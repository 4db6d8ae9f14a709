// Fuzz target for a whole run: the input is a deck file, and the program
// runs on it in-process as a user would run it, with the two file names
// given as command-line substitutes for
// blank console answers. Every input must end either in a complete run
// (exit status 0, the stop message, a report of whole records) or in a
// diagnostic with exit status 1; an old report is replaced completely or
// left exactly as it was.
#include <sstream>
#include <string>

#include "program/program.hpp"
#include "fuzz_support.hpp"

using namespace cellan;

namespace {

// An old report that a new one can never begin with: every report begins
// with a blank and the title.
const std::string kOldReport = "OLD REPORT\r\n";

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string deckPath = fuzz::scratchDirectory() + "/run.deck";
  static const std::string reportPath = fuzz::scratchDirectory() + "/run.report";
  fuzz::writeFile(deckPath, data, size);
  fuzz::writeFile(reportPath, kOldReport);

  // Blank answers: the names (longer than the 20-character answer field)
  // come from the command line.
  std::istringstream in("\n\n");
  std::ostringstream out, err;
  const int status = runProgram({deckPath, reportPath}, in, out, err);
  const std::string console = out.str(), diagnostics = err.str();
  const fuzz::FileEnds report = fuzz::fileEnds(reportPath, kOldReport.size(), 2);

  CELLAN_FUZZ_CHECK(status == 0 || status == 1, "exit status " + std::to_string(status));
  CELLAN_FUZZ_CHECK(report.exists, "the report is gone");
  const bool untouched = report.size == kOldReport.size() && report.head == kOldReport;
  CELLAN_FUZZ_CHECK(untouched || report.head.rfind("OLD", 0) != 0, "the old report was only partly replaced");
  CELLAN_FUZZ_CHECK(report.size == 0 || report.tail == "\r\n", "the report ends inside a record");
  if (status == 0) {
    CELLAN_FUZZ_CHECK(endsWith(console, "\nStop - Program terminated.\n"), console);
    CELLAN_FUZZ_CHECK(!untouched && report.head.rfind(" ", 0) == 0, "a complete run left no report");
    // A complete run writes nothing on standard error but notes.
    bool onlyNotes = true;
    for (size_t at = 0; at < diagnostics.size(); at = diagnostics.find('\n', at) + 1) {
      if (diagnostics.compare(at, 14, "cellan: note: ") != 0) onlyNotes = false;
      if (diagnostics.find('\n', at) == std::string::npos) {
        onlyNotes = false;  // every note ends its line
        break;
      }
    }
    CELLAN_FUZZ_CHECK(onlyNotes, diagnostics);
  } else {
    CELLAN_FUZZ_CHECK(diagnostics.find("\nrun-time error ") != std::string::npos, diagnostics);
    CELLAN_FUZZ_CHECK(diagnostics.find("\n- ") != std::string::npos, diagnostics);
    CELLAN_FUZZ_CHECK(console.find("Stop - Program terminated.") == std::string::npos, console);
  }
  return 0;
}
