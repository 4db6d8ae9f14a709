// The program's entry: answers --help and --version, maps CELLAN_NOTES,
// connects the console and the two files, runs the analysis and writes its
// notes, its diagnostic and the JSON summary.
#include "program/program.hpp"

#include <cstdlib>
#include <string>

#include "cellan/analyse.hpp"
#include "cellan/command_line.hpp"
#include "cellan/failure.hpp"
#include "cellan/notes.hpp"
#include "program/argument_notes.hpp"
#include "program/cell_door.hpp"
#include "program/file_connections.hpp"

namespace cellan {
namespace {

int analyseOnFiles(const CommandLine& commandLine, Terminal terminal) {
  const std::string& summaryPath = commandLine.summaryPath;
  const bool notes = !notesSilenced(std::getenv("CELLAN_NOTES"));
  const bool summary = !summaryPath.empty();
  const ConnectedRun run = analyse(RunConnections{std::move(terminal.in), std::move(terminal.out), connectDeckFile,
                                                  connectReportFile, commandLine.fileNames, notes, summary,
                                                  commandLine.latticeSection});
  // The notes first, the command line's after the run's, then the
  // diagnostic of a failure.
  TextSink& err = terminal.err;
  writeNotes(err, run.result.notes);
  if (notes) writeNotes(err, argumentNotes(commandLine, run.argumentsUsed));
  err.write(run.result.diagnostic);
  int status = run.result.exitStatus;
  if (summary) {
    try {
      writeSummaryFile(summaryPath, run.result.summary, run.deckName, run.reportName);
    } catch (const FileFailure& f) {
      err.write(failureDiagnostic(f));
      status = 1;
    }
  }
  err.flush();
  return status;
}

}  // namespace

int runProgram(const std::vector<std::string>& arguments, Terminal terminal) {
  const CommandLine commandLine = parseCommandLine(arguments);
  switch (commandLine.request) {
    case Request::Analysis:
      if (asksForCells(commandLine)) return runCellDoor(commandLine, std::move(terminal));
      return analyseOnFiles(commandLine, std::move(terminal));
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
