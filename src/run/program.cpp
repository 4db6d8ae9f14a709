// The program's entry: answers --help and --version, runs the analysis and
// turns a failure into its diagnostic and exit status 1, keeping every
// record already written.
#include <cstdlib>
#include <string>

#include "cellan/command_line.hpp"
#include "cellan/console.hpp"
#include "cellan/failure.hpp"
#include "cellan/lattice_text.hpp"  // --lattice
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
  // Reached only by a value outside the enumerators, as in errorNumber, whose fallback is 1000.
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

std::string fileFailureText(const FileFailure& f) {
  return "\nrun-time error " + std::to_string(errorNumber(f.operation)) + ": " + operationName(f.operation) + "(" +
         f.fileName + ")\n- " + f.reason + "\n";
}

// Empty parts drop out with their joining words: without a function there is no " in ", without a
// detail the second line is just "- in " and the phase, and without a deck cause there is no third
// line.
std::string arithmeticFailureText(const ArithmeticFailure& f, const char* phase) {
  std::string text = "\nrun-time error 2001: arithmetic failure: " + f.kind;
  if (!f.function.empty()) text += " in " + f.function;
  text += "\n- ";
  if (!f.detail.empty()) text += f.detail + ", ";
  text += std::string("in ") + phase + "\n";
  if (!f.deckCause.empty()) text += "- " + f.deckCause + "\n";
  return text;
}

// After a failure both files are closed as at a normal stop, so every record
// written so far reaches the report.
void closeAfterFailure(Run& run) {
  // Closing the report can fail too; caught here, that failure is reported and the deck is still
  // closed, and analyse can go on to the summary.
  try {
    run.report.close();
  } catch (const FileFailure& f) {
    run.diagnostics.write(fileFailureText(f));
  }
  run.deck.close();
}

// Runs the analysis, then writes the JSON summary and the lattice section if asked for, also after
// a failure that was caught. Failures of other types than the two caught here pass to the caller.
int analyse(const std::vector<std::string>& fileNames, const std::string& summaryPath, bool latticeSection,
            Terminal terminal) {
  Run run(fileNames, std::move(terminal));
  const bool notes = !notesSilenced(std::getenv("CELLAN_NOTES"));
  // Set before runAnalysis, since the flags govern what the run forms and keeps. A summary needs
  // the notes even where CELLAN_NOTES silences them on standard error.
  run.notesRead = notes || !summaryPath.empty();
  run.summaryRead = !summaryPath.empty();
  RunSummary& summary = run.summary;
  // The diagnostic goes to standard error after the notes, and into the
  // summary without its empty first line.
  auto fail = [&](const std::string& diagnostic, FailureSummary failure) {
    if (notes) writeNotes(run.diagnostics, run.notes);
    run.diagnostics.write(diagnostic);
    failure.message = diagnostic.substr(diagnostic.find('\n', 1) + 1);
    // Setting the end here is what makes the exit status 1 below.
    summary.end = RunEnd::Failure;
    summary.failure = std::move(failure);
    // Last, so that a failure to close is printed after the diagnostic that led to it.
    closeAfterFailure(run);
  };
  try {
    runAnalysis(run);
    if (notes) writeNotes(run.diagnostics, run.notes);
  } catch (const FileFailure& f) {
    fail(fileFailureText(f), {operationName(f.operation), "", run.phase, ""});
  } catch (const ArithmeticFailure& f) {
    fail(arithmeticFailureText(f, run.phase), {f.kind, f.function, run.phase, ""});
  }
  int status = summary.end == RunEnd::Failure ? 1 : 0;
  if (!summaryPath.empty()) {
    summary.deckLines = run.deck.lines();
    summary.notes = run.notes.texts();
    // Both parts must be there before they are dereferenced; a run that stopped earlier leaves the
    // lattice as it was. latticeSectionOf takes this lattice instead of computing it again.
    if (summary.head && summary.tail) summary.lattice = latticeOfDeck(*summary.head, *summary.tail);
    try {
      writeSummaryFile(summaryPath, summaryJson(summary), run.deck.name(), run.report.name());
    } catch (const FileFailure& f) {
      run.diagnostics.write(fileFailureText(f));
      // A summary that cannot be written makes the status 1 even when the analysis itself ended
      // normally.
      status = 1;
    }
  }
  // --lattice: the lattice section after the console dialogue, one console
  // line per line of text.
  if (latticeSection) {
    const std::string text = latticeSectionOf(summary);
    // The text must end in a newline: at npos, end + 1 would wrap to 0 and the loop start over.
    // For "ab\nc\n" it writes "ab" from 0 to 2 and "c" from 3 to 4, then stops at 5, the size.
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
      end = text.find('\n', at);
      run.console.writeLine(std::string_view(text).substr(at, end - at));
    }
    run.console.endLine();
  }
  run.diagnostics.flush();
  return status;
}

}  // namespace

int runProgram(const std::vector<std::string>& arguments, Terminal terminal) {
  const CommandLine commandLine = parseCommandLine(arguments);
  switch (commandLine.request) {
    case Request::Analysis:
      // The terminal is moved from in this branch alone; the others write to it directly and flush
      // it themselves, as no Run is made for them.
      return analyse(commandLine.fileNames, commandLine.summaryPath, commandLine.latticeSection,  // --lattice
                     std::move(terminal));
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

// Wraps plain streams as a Terminal, so that both overloads take the same path.
int runProgram(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out, std::ostream& err) {
  return runProgram(arguments, streamTerminal(in, out, err));
}

}  // namespace cellan
