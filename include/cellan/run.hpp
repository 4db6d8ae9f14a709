// A run: the two files, the console and the driver that calls the phases
// in order and hands each one the values it needs from the earlier ones.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

#include "cellan/console.hpp"
#include "cellan/deck.hpp"
#include "cellan/files.hpp"
#include "cellan/lattice_symmetry.hpp"
#include "cellan/notes.hpp"
#include "cellan/summary.hpp"

namespace cellan {

struct Run {
  Run(std::vector<std::string> arguments, Terminal terminal)
      : console(std::move(terminal.in), std::move(terminal.out)),
        diagnostics(std::move(terminal.err)),
        arguments(std::move(arguments)) {}
  Run(std::vector<std::string> arguments, std::istream& in, std::ostream& out, std::ostream& err)
      : Run(std::move(arguments), streamTerminal(in, out, err)) {}

  DeckFile deck;
  ReportFile report;
  Console console;
  TextSink diagnostics;  // the notes, and the diagnostic of a failure
  Notes notes;
  // Whether anything reads the notes (standard error, unless they are
  // silenced, or the JSON summary): the notes that cost a lattice
  // computation are formed only then.
  bool notesRead = true;
  // Whether the JSON summary is written: the matrices an enumeration
  // matched are kept for it only then.
  bool summaryRead = true;
  RunSummary summary;  // what the run computed, for the JSON summary
  std::vector<std::string> arguments;  // substitutes for blank file names
  size_t argumentsUsed = 0;
  std::array<char, 20> deckFileName{};    // the console answers, as 20-character fields
  std::array<char, 20> reportFileName{};
  const char* phase = "";  // named in an arithmetic-failure diagnostic
};

// The two re-entries of a run. The matrix multiplicity test may be deferred
// to the reduced cell (the reduction then runs whatever switch 4 says, and
// the test after it); the Buerger test runs last, on the reduced cell.
enum class ReductionStage { AsDeck, TestDeferred, DeferredTestDone, BuergerRunning };

struct RunMode {
  ReductionStage stage = ReductionStage::AsDeck;
  // A deck value of 8 in switch 5 is the Buerger mode itself: the matrix
  // multiplicity test of such a run reports as the Buerger test does.
  ComparisonMode comparison = ComparisonMode::Multiplicity;
};

RunMode runModeFromDeck(const RunOptions& options);

// The Buerger test needs the reduced cell, so switch 5 = 0 asks for the
// reduction too.
bool reductionWanted(const RunOptions& options);

// Run control.
void connectFiles(Run& run);
void stopRun(Run& run);
void runAnalysis(Run& run);

// The whole program: the command line, then the dialogue, the phases, the
// notes and the diagnostics; returns the exit status. With --json FILE the
// run's JSON summary is written there too, whole or not at all, whether the
// run completes or fails.
int runProgram(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out, std::ostream& err);
// The same on the process's own descriptors or on given streams.
int runProgram(const std::vector<std::string>& arguments, Terminal terminal);

}  // namespace cellan
