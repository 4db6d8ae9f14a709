// A run in progress: its two connections, its console, its notes and what
// it has computed, handed from the dialogue to the phases.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cellan/analyse.hpp"
#include "cellan/console.hpp"
#include "cellan/files.hpp"
#include "cellan/notes.hpp"
#include "cellan/summary.hpp"

namespace cellan {

struct Run {
  explicit Run(RunConnections& connections)
      : console(std::move(connections.in), std::move(connections.out)), connections(connections) {}

  DeckFile deck;
  ReportFile report;
  Console console;
  Notes notes;
  RunConnections& connections;  // how the dialogue's names are connected
  // Whether anything reads the notes (the caller, or the JSON summary): the
  // notes that cost a lattice computation are formed only then.
  bool notesRead = true;
  // Whether the JSON summary is written: the matrices an enumeration
  // matched are kept for it only then.
  bool summaryRead = true;
  RunSummary summary;  // what the run computed, for the JSON summary
  // The lattice of the deck's cell (latticeOfDeck), formed at its first
  // use: the count note and the summary ask for the same one.
  std::optional<std::optional<lattice::BravaisLattice>> deckLattice;
  std::size_t argumentsUsed = 0;
  std::array<char, 20> deckFileName{};  // the console answers, as 20-character fields
  std::array<char, 20> reportFileName{};
};

// The deck's lattice, once the deck's head and tail are read.
inline const std::optional<lattice::BravaisLattice>& latticeOfRun(Run& run) {
  if (!run.deckLattice) run.deckLattice = latticeOfDeck(*run.summary.head, *run.summary.tail);
  return *run.deckLattice;
}

// Run control.
void connectFiles(Run& run);
void stopRun(Run& run);
void runAnalysis(Run& run);

}  // namespace cellan
