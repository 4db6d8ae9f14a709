// The program's entry: runs the analysis and turns a failure into its
// diagnostic and exit status 1, keeping every record already written.
#include <cstdlib>
#include <ostream>
#include <sstream>

#include "cellan/failure.hpp"
#include "cellan/numeric.hpp"
#include "cellan/run.hpp"

namespace cellan {
namespace {

const char* operationName(FileOperation operation) {
  switch (operation) {
    case FileOperation::Open:
      return "OPEN";
    case FileOperation::Read:
      return "READ";
    case FileOperation::Write:
      return "WRITE";
  }
  return "";
}

int errorNumber(FileOperation operation) {
  switch (operation) {
    case FileOperation::Open:
      return 1001;
    case FileOperation::Read:
      return 1002;
    case FileOperation::Write:
      return 1003;
  }
  return 1000;
}

void reportFileFailure(std::ostream& err, const FileFailure& f) {
  err << "\nrun-time error " << errorNumber(f.operation) << ": " << operationName(f.operation) << "(" << f.fileName
      << ")\n- " << f.reason << "\n";
}

void reportArithmeticFailure(std::ostream& err, const ArithmeticFailure& f, const char* phase) {
  err << "\nrun-time error 2001: arithmetic failure: " << f.kind;
  if (!f.function.empty()) err << " in " << f.function;
  err << "\n- ";
  if (!f.detail.empty()) err << f.detail << ", ";
  err << "in " << phase << "\n";
  if (!f.deckCause.empty()) err << "- " << f.deckCause << "\n";
}

// After a failure both files are closed as at a normal stop, so every record
// written so far reaches the report.
void closeAfterFailure(Run& run, std::ostream& out, std::ostream& err) {
  out << std::flush;
  try {
    run.report.close();
  } catch (const FileFailure& f) {
    reportFileFailure(err, f);
  }
  run.deck.close();
}

}  // namespace

int runProgram(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out, std::ostream& err) {
  return runProgram(arguments, "", in, out, err);
}

int runProgram(const std::vector<std::string>& arguments, const std::string& summaryPath, std::istream& in,
               std::ostream& out, std::ostream& err) {
  Run run(arguments, in, out, err);
  const bool notes = !notesSilenced(std::getenv("CELLAN_NOTES"));
  RunSummary& summary = run.summary;
  // The diagnostic goes to standard error after the notes, and into the
  // summary without its empty first line.
  auto fail = [&](const std::string& diagnostic, FailureSummary failure) {
    out << std::flush;
    if (notes) writeNotes(err, run.notes);
    err << diagnostic;
    failure.message = diagnostic.substr(diagnostic.find('\n', 1) + 1);
    summary.end = RunEnd::Failure;
    summary.failure = std::move(failure);
    closeAfterFailure(run, out, err);
  };
  try {
    runAnalysis(run);
    if (notes) writeNotes(err, run.notes);
  } catch (const FileFailure& f) {
    std::ostringstream diagnostic;
    reportFileFailure(diagnostic, f);
    fail(diagnostic.str(), {operationName(f.operation), "", run.phase, ""});
  } catch (const ArithmeticFailure& f) {
    std::ostringstream diagnostic;
    reportArithmeticFailure(diagnostic, f, run.phase);
    fail(diagnostic.str(), {f.kind, f.function, run.phase, ""});
  }
  int status = summary.end == RunEnd::Failure ? 1 : 0;
  if (!summaryPath.empty()) {
    summary.deckLines = run.deck.lines();
    summary.notes = run.notes.texts();
    if (summary.head && summary.tail) summary.lattice = latticeOfDeck(*summary.head, *summary.tail);
    try {
      writeSummaryFile(summaryPath, summaryJson(summary), run.deck.name(), run.report.name());
    } catch (const FileFailure& f) {
      reportFileFailure(err, f);
      status = 1;
    }
  }
  err << std::flush;
  return status;
}

}  // namespace cellan
