// A run held in the test, for calling single phases on the values the
// earlier phases returned: the deck is written to a scratch directory and
// connected, the report goes to a scratch file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cellan/deck.hpp"
#include "cellan/files.hpp"
#include "program/file_connections.hpp"
#include "cellan/geometry.hpp"
#include "support/deck_builder.hpp"
#include "support/run_helpers.hpp"

namespace cellan::testing {

// What the driver has in hand when the optional phases begin.
struct DeckAndMetric {
  DeckHead head;
  CellGeometry geometry;
  DeckTail tail;
  CellMetric input;  // the input cell with the cosines of its stored radians
};

struct PhaseRun {
  ScratchDir dir;
  DeckFile deck;
  ReportFile report;

  PhaseRun() : PhaseRun(DeckBuilder{}) {}
  explicit PhaseRun(const DeckBuilder& builder) {
    dir.write("deck.txt", deckText(builder));
    cellan::connectDeckFile(deck, dir.file("deck.txt"));
    cellan::connectReportFile(report, dir.file("report.txt"), deck);
  }

  // The deck head, the cell metric and the deck tail, as the driver runs
  // them before the optional phases; nothing when the cell is rejected.
  std::optional<DeckAndMetric> readThroughMetric() {
    DeckAndMetric d;
    d.head = readInputDeck(deck, report);
    if (!d.head.plausible) return std::nullopt;
    d.geometry = computeCellMetric(report, d.head.cell, d.head.errors);
    d.tail = readCentringAndMatrix(deck, d.head.options.skipUserMatrix == 0);
    d.input = metricOf(d.head.cell, CosineRule::OfStoredRadians);
    return d;
  }

  // The records written so far.
  std::vector<std::string> records() {
    report.flush();
    return reportRecords(dir.read("report.txt"));
  }
};

}  // namespace cellan::testing
