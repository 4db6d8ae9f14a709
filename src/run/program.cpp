// The program's entry: answers --help and --version, runs the analysis and
// turns a failure into its diagnostic and exit status 1, keeping every
// record already written.
#include "cellan/command_line.hpp"
#include "cellan/console.hpp"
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

void reportFileFailure(TextSink& err, const FileFailure& f) {
  err << "\nrun-time error " << errorNumber(f.operation) << ": " << operationName(f.operation) << "(" << f.fileName
      << ")\n- " << f.reason << "\n";
}

void reportArithmeticFailure(TextSink& err, const ArithmeticFailure& f, const char* phase) {
  err << "\nrun-time error 2001: arithmetic failure: " << f.kind;
  if (!f.function.empty()) err << " in " << f.function;
  err << "\n- ";
  if (!f.detail.empty()) err << f.detail << ", ";
  err << "in " << phase << "\n";
}

// After a failure both files are closed as at a normal stop, so every record
// written so far reaches the report.
void closeAfterFailure(Run& run) {
  try {
    run.report.close();
  } catch (const FileFailure& f) {
    reportFileFailure(run.diagnostics, f);
  }
  run.deck.close();
}

int analyse(const std::vector<std::string>& fileNames, Terminal terminal) {
  Run run(fileNames, std::move(terminal));
  try {
    runAnalysis(run);
    run.diagnostics.flush();
    return 0;
  } catch (const FileFailure& f) {
    reportFileFailure(run.diagnostics, f);
    closeAfterFailure(run);
  } catch (const ArithmeticFailure& f) {
    reportArithmeticFailure(run.diagnostics, f, run.phase);
    closeAfterFailure(run);
  }
  run.diagnostics.flush();
  return 1;
}

}  // namespace

int runProgram(const std::vector<std::string>& arguments, Terminal terminal) {
  const CommandLine commandLine = parseCommandLine(arguments);
  switch (commandLine.request) {
    case Request::Analysis:
      return analyse(commandLine.fileNames, std::move(terminal));
    case Request::Help:
      terminal.out.write(usageText());
      terminal.out.flush();
      return 0;
    case Request::Version:
      terminal.out.write(versionText());
      terminal.out.flush();
      return 0;
    case Request::Misuse:
      terminal.err.write(misuseText(commandLine));
      terminal.err.flush();
      return 1;
  }
  return 1;
}

int runProgram(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out, std::ostream& err) {
  return runProgram(arguments, streamTerminal(in, out, err));
}

}  // namespace cellan
