// The program's entry: runs the analysis and turns a failure into its
// diagnostic and exit status 1, keeping every record already written.
#include <cstdlib>
#include <ostream>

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
  Run run(arguments, in, out, err);
  const bool notes = !notesSilenced(std::getenv("CELLAN_NOTES"));
  try {
    runAnalysis(run);
    if (notes) writeNotes(err, run.notes);
    return 0;
  } catch (const FileFailure& f) {
    out << std::flush;
    if (notes) writeNotes(err, run.notes);
    reportFileFailure(err, f);
    closeAfterFailure(run, out, err);
  } catch (const ArithmeticFailure& f) {
    out << std::flush;
    if (notes) writeNotes(err, run.notes);
    reportArithmeticFailure(err, f, run.phase);
    closeAfterFailure(run, out, err);
  }
  err << std::flush;
  return 1;
}

}  // namespace cellan
