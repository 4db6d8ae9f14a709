// The run as a library call: the dialogue, the phases, the notes and the
// failure's diagnostic, on the connections the caller gives, or in memory.
#include "cellan/analyse.hpp"

#include <memory>
#include <stdexcept>
#include <string>

#include "cellan/failure.hpp"
#include "cellan/lattice_text.hpp"
#include "cellan/numeric.hpp"
#include "run_state.hpp"

namespace cellan {
namespace {

std::string arithmeticFailureText(const ArithmeticFailure& f) {
  std::string text = std::string("\nrun-time error 2001: arithmetic failure: ") + arithmeticKindText(f.kind);
  if (!f.function.empty()) text += " in " + f.function;
  text += "\n- ";
  if (!f.detail.empty()) text += f.detail + ", ";
  text += std::string("in ") + f.phase + "\n";
  if (!f.deckCause.empty()) text += "- " + f.deckCause + "\n";
  return text;
}

// After a failure both connections are closed as at a normal stop, so every
// record written so far reaches the report; a report that then refuses them
// adds its own diagnostic, unless it is the refusal that ended the run: a
// full disk refuses the records still held exactly as it refused them a
// moment before, and one failure is reported once.
void closeAfterFailure(Run& run, std::string& diagnostic) {
  try {
    run.report.close();
  } catch (const FileFailure& f) {
    const std::string again = failureDiagnostic(f);
    if (again != diagnostic) diagnostic += again;
  }
  run.deck.close();
}

}  // namespace

ConnectedRun analyse(RunConnections connections) {
  ConnectedRun out;
  RunResult& result = out.result;
  Run run(connections);
  const bool summaryWanted = connections.summary || connections.summaryValues;
  run.notesRead = connections.notes || summaryWanted;
  run.summaryRead = summaryWanted;
  RunSummary& summary = run.summary;
  // The diagnostic goes into the summary without its empty first line.
  auto fail = [&](std::string diagnostic, FailureSummary failure) {
    failure.message = diagnostic.substr(diagnostic.find('\n', 1) + 1);
    summary.end = RunEnd::Failure;
    summary.failure = std::move(failure);
    result.diagnostic = std::move(diagnostic);
    closeAfterFailure(run, result.diagnostic);
  };
  try {
    runAnalysis(run);
  } catch (const FileFailure& f) {
    fail(failureDiagnostic(f), {fileOperationName(f.operation), "", f.phase, ""});
  } catch (const ArithmeticFailure& f) {
    fail(arithmeticFailureText(f), {arithmeticKindText(f.kind), f.function, f.phase, ""});
  }
  result.exitStatus = summary.end == RunEnd::Failure ? 1 : 0;
  if (connections.notes) result.notes = run.notes.texts();
  if (summaryWanted) {
    summary.deckLines = run.deck.lines();
    summary.notes = run.notes.texts();
    if (summary.head && summary.tail) summary.lattice = latticeOfRun(run);
  }
  if (connections.summary)
    result.summary = summaryJson(summary, connections.compactSummary ? JsonLayout::Compact : JsonLayout::Pretty);
  // The lattice section after the console dialogue, one console line per
  // line of its text.
  if (connections.latticeSection) {
    result.latticeSection = latticeSectionOf(summary);
    const std::string& text = result.latticeSection;
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
      end = text.find('\n', at);
      run.console.writeLine(std::string_view(text).substr(at, end - at));
    }
    run.console.endLine();
  }
  if (connections.summaryValues) result.summaryValues = std::make_shared<const RunSummary>(std::move(summary));
  out.deckName = run.deck.name();
  out.reportName = run.report.name();
  out.argumentsUsed = run.argumentsUsed;
  return out;
}

RunResult analyse(const RunInput& input) {
  // Each answer is one typed line.
  for (const std::string* answer : {&input.deckName, &input.reportName})
    if (answer->find_first_of("\r\n") != std::string::npos)
      throw std::invalid_argument("a file-name answer is one console line: \"" + *answer + "\" holds a line end");
  std::string report, console;
  RunConnections connections{
      LineSource::ofText(input.deckName + "\n" + input.reportName + "\n"),
      TextSink(console),
      [&](DeckFile& deck, const std::string& name) { deck.connect(name, std::make_unique<DeckBytes>(input.deck)); },
      [&](ReportFile& file, const std::string& name, const DeckFile&) {
        file.connect(name, std::make_unique<ReportBytes>(report));
      },
      {},
      input.notes,
      input.summary,
      input.latticeSection,
      input.compactSummary,
      input.summaryValues};
  RunResult result = analyse(std::move(connections)).result;
  result.report = std::move(report);
  result.console = std::move(console);
  return result;
}

}  // namespace cellan
