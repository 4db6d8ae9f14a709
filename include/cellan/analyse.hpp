// A run as a library call: the deck's bytes and the two console answers
// in, the report, the console text, the notes, the diagnostic, the JSON
// summary and the exit status out. The call opens no file, reads no
// environment variable and keeps no state between calls, so calls may run
// on several threads at once.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cellan/console.hpp"

namespace cellan {

class DeckFile;
class ReportFile;
struct RunSummary;

struct RunInput {
  std::string deck;        // the deck's bytes, as its file would hold them
  std::string deckName;    // the answers to the two prompts, echoed by the dialogue
  std::string reportName;  // (a blank answer is asked again, and the run fails)
  bool notes = true;       // whether RunResult::notes is wanted
  bool summary = true;     // whether RunResult::summary is wanted
  bool latticeSection = false;  // whether the console ends with the lattice section
  // Whether the summary is written compact, on one line without the blanks
  // and line ends of its layout (as the batch writes it), instead of pretty.
  bool compactSummary = false;
  // Whether RunResult::summaryValues is wanted: the values the summary is
  // written from, for a caller that writes its text later, in either
  // layout (summaryJson, summary.hpp), or not at all.
  bool summaryValues = false;
};

struct RunResult {
  // The report's bytes; after a failure, the records written before it.
  std::string report;
  std::string console;             // the console dialogue and progress lines
  std::vector<std::string> notes;  // without their "cellan: note: " prefix (empty unless asked)
  std::string diagnostic;          // what a failure writes to standard error; empty for a completed run
  std::string summary;             // the JSON summary (empty unless asked), pretty or compact
  std::string latticeSection;      // the lattice section as text, also at the console's end (empty unless asked)
  int exitStatus = 0;              // 0, or 1 after a failure
  std::shared_ptr<const RunSummary> summaryValues;  // the summary's values (null unless asked)
};

RunResult analyse(const RunInput& input);

// What a program supplies to run on its own console and files: the same
// run, with the dialogue on `in` and `out` and the two named files
// connected as the dialogue names them. A connection that fails throws its
// OPEN failure, which ends the run as any failure does.
struct RunConnections {
  LineSource in;
  TextSink out;
  std::function<void(DeckFile&, const std::string& name)> connectDeck;
  std::function<void(ReportFile&, const std::string& name, const DeckFile& deck)> connectReport;
  // Substitutes for blank file-name answers, in order (the command line's).
  std::vector<std::string> arguments;
  bool notes = true;
  bool summary = true;
  bool latticeSection = false;
  bool compactSummary = false;  // as in RunInput
  bool summaryValues = false;   // as in RunInput
};

// As analyse(RunInput); `report` stays empty (the records went to the
// report's own connection). `deckName` and `reportName` receive the names
// the dialogue connected (or failed to), for the program's summary file;
// `argumentsUsed` counts the arguments that stood in for blank answers.
struct ConnectedRun {
  RunResult result;
  std::string deckName;
  std::string reportName;
  std::size_t argumentsUsed = 0;
};
ConnectedRun analyse(RunConnections connections);

}  // namespace cellan
