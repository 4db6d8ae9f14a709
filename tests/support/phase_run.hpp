// A run held in the test, for calling single phases and looking at the
// workspace they leave: the deck is written to a scratch directory and
// connected, the report goes to a scratch file.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cellan/run.hpp"
#include "support/deck_builder.hpp"
#include "support/run_helpers.hpp"

namespace cellan::testing {

struct PhaseRun {
  ScratchDir dir;
  std::istringstream in;
  std::ostringstream out, err;
  Run run{{}, in, out, err};
  RunState& state = run.state;

  PhaseRun() : PhaseRun(DeckSpec{}) {}
  explicit PhaseRun(const DeckSpec& spec) {
    dir.write("deck.txt", deckText(spec));
    run.deck.open(dir.file("deck.txt"));
    run.report.open(dir.file("report.txt"), run.deck);
  }

  // The deck head, the cell metric and the deck tail, as the driver runs
  // them before the optional phases; false when the cell is rejected.
  bool readThroughMetric() {
    if (!readInputDeck(run)) return false;
    computeCellMetric(run);
    readCentringAndMatrix(run);
    return true;
  }

  // The records written so far.
  std::vector<std::string> records() {
    run.report.flush();
    return reportRecords(dir.read("report.txt"));
  }
};

}  // namespace cellan::testing
