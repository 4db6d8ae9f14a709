// Fuzz target for the deck reader: the input is a deck file, read through
// readInputDeck and readCentringAndMatrix exactly as a run reads it. Every
// input must end in accepted values, a rejected cell, or a READ failure that
// names the deck, and the input notes of the lines read must be one line
// each.
#include <cmath>
#include <string>

#include "cellan/failure.hpp"
#include "cellan/numeric.hpp"
#include "cellan/deck.hpp"
#include "program/file_connections.hpp"
#include "fuzz_support.hpp"

using namespace cellan;

namespace {

// Tests the six fields one by one, so a single NaN or infinity makes the whole cell count as not
// finite.
bool finite(const UnitCell& c) {
  return std::isfinite(c.a) && std::isfinite(c.b) && std::isfinite(c.c) && std::isfinite(c.alpha) &&
         std::isfinite(c.beta) && std::isfinite(c.gamma);
}

bool finite(const CellErrors& e) {
  return std::isfinite(e.a) && std::isfinite(e.b) && std::isfinite(e.c) && std::isfinite(e.alpha) &&
         std::isfinite(e.beta) && std::isfinite(e.gamma);
}

}  // namespace

// Rewrites one scratch deck for each input and reads it back by path, so the connection code runs
// as well as the parser. Exceptions other than FileFailure are not caught here and end the run as
// a finding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string deckPath = fuzz::scratchDirectory() + "/reader.deck";
  fuzz::writeFile(deckPath, data, size);

  // Declared outside the try block because the handler still asks the deck for its lines and their
  // count after a failed read.
  DeckFile deck;
  ReportFile report;
  try {
    cellan::connectDeckFile(deck, deckPath);
    cellan::connectReportFile(report, "/dev/null", deck);
    const DeckHead head = readInputDeck(deck, report);
    CELLAN_FUZZ_CHECK(finite(head.cell) && finite(head.errors), "a non-finite value was read");
    CELLAN_FUZZ_CHECK(head.plausible == checkCellPlausible(head.cell), "the reader's verdict differs from the check");
    if (head.plausible) {
      // An accepted head takes exactly 15 lines; a rejected cell stops the reader at 12, before
      // the listing values are checked.
      CELLAN_FUZZ_CHECK(deck.linesRead() == 15, std::to_string(deck.linesRead()));
      const ListingLimits& l = head.listing;
      CELLAN_FUZZ_CHECK(std::isfinite(l.dMin) && std::isfinite(l.wavelength) && std::isfinite(l.thetaError),
                        "a non-finite value was read");
      const DeckTail tail = readCentringAndMatrix(deck, head.options.skipUserMatrix == 0);
      // The tail adds 3 lines to the 15 of the head, and 5 more when skipUserMatrix is 0: 15 + 3 =
      // 18, or 18 + 5 = 23.
      const int expected = head.options.skipUserMatrix == 0 ? 23 : 18;
      CELLAN_FUZZ_CHECK(deck.linesRead() == expected, std::to_string(deck.linesRead()));
      for (const auto& row : tail.userMatrix.m)
        for (float x : row) CELLAN_FUZZ_CHECK(std::isfinite(x), "a non-finite matrix entry was read");
      for (const std::string& note : deckInputNotes(deck.lines(), head))
        CELLAN_FUZZ_CHECK(!note.empty() && note.find('\n') == std::string::npos, note);
    } else {
      CELLAN_FUZZ_CHECK(deck.linesRead() == 12, std::to_string(deck.linesRead()));
      const std::string note = rejectionNote(head.cell);
      CELLAN_FUZZ_CHECK(note.find("outside") != std::string::npos || note.find("shorter") != std::string::npos, note);
    }
    // Holds for accepted and rejected cells alike: each line counted as read is also kept for the
    // notes.
    CELLAN_FUZZ_CHECK(static_cast<int>(deck.lines().size()) == deck.linesRead(), "lines kept");
  } catch (const FileFailure& f) {
    // Any operation other than Read counts as a finding, so a scratch deck that could not be
    // connected is not mistaken for a bad input.
    CELLAN_FUZZ_CHECK(f.operation == FileOperation::Read, f.reason);
    CELLAN_FUZZ_CHECK(f.fileName == deckPath, f.fileName);
    CELLAN_FUZZ_CHECK(f.reason.find("line ") != std::string::npos, f.reason);
    // A read can fail at any line, so only the upper limit of 23 is checked here, not an exact
    // count.
    CELLAN_FUZZ_CHECK(deck.linesRead() <= 23, f.reason);
    // The head never left the try block, so the notes are built from the kept lines and a default
    // DeckHead.
    for (const std::string& note : deckInputNotes(deck.lines(), DeckHead{}))
      CELLAN_FUZZ_CHECK(!note.empty() && note.find('\n') == std::string::npos, note);
  }
  return 0;
}
