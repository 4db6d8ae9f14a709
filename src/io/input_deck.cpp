// The input deck, read in two blocks around the cell metric, with its echo
// records and the one plausibility test of the cell.
#include <string>
#include <tuple>

#include "cellan/files.hpp"
#include "cellan/deck.hpp"
#include "cellan/deck_layout.hpp"

namespace cellan {
namespace {

static_assert(std::tuple_size_v<decltype(DeckLine::slots)> == 4);

// Reads deck lines `first` to `last` into their places of `values`. A
// read takes its items as a list written out, so there is one call for
// each number of fields a line can have (at most four).
void readLines(DeckFile& deck, int first, int last, DeckValues& values) {
  for (int number = first; number <= last; ++number) {
    const DeckLine& line = deckLine(number);
    const LineContent content(line);
    const auto item = [&](std::size_t i) { return line.fields()[i].place(values); };
    switch (line.fieldCount()) {
      case 0:
        deck.readRecord(line.format, {}, content);
        break;
      case 1:
        deck.readRecord(line.format, {item(0)}, content);
        break;
      case 2:
        deck.readRecord(line.format, {item(0), item(1)}, content);
        break;
      case 3:
        deck.readRecord(line.format, {item(0), item(1), item(2)}, content);
        break;
      default:
        deck.readRecord(line.format, {item(0), item(1), item(2), item(3)}, content);
        break;
    }
  }
}

}  // namespace

bool checkCellPlausible(const UnitCell& cell) {
  if (cell.a < 1.0f || cell.b < 1.0f || cell.c < 1.0f) return false;
  if (cell.alpha > 170.0f || cell.beta > 170.0f || cell.gamma > 170.0f) return false;
  if (cell.alpha < 10.0f || cell.beta < 10.0f || cell.gamma < 10.0f) return false;
  return true;
}

DeckHead readInputDeck(DeckFile& deck, ReportFile& report) {
  DeckValues values;
  DeckHead& head = values.head;
  readLines(deck, 1, 1, values);
  report.writeRecord("(' ',20A4)", {std::string_view(head.title.data(), head.title.size())});
  readLines(deck, 2, 12, values);

  head.plausible = checkCellPlausible(head.cell);
  if (!head.plausible) {
    report.writeRecord("(' THE UNIT CELL PARAMETERS ARE IRRELEVANT ')");
    report.writeRecord("(' NO NEED TO GO ON !!!!! ')");
    return head;
  }

  const ListingLimits& l = head.listing;
  readLines(deck, 13, 14, values);
  report.writeRecord("(' X-RAY WAVELENGTH: ',F8.6)", {l.wavelength});
  report.writeRecord("(' H MAXIMUM',I3,5X,'K MAXIMUM',I3,5X,' L MAXIMUM',I3)", {l.hMax, l.kMax, l.lMax});
  report.writeRecord("(' ONLY THE D VALUES GREATER THAN ',F9.5,' WILL BE PRINTED')", {l.dMin});

  readLines(deck, 15, 15, values);
  report.writeRecord("(' EXPERIMENTAL ERROR ON THETA: ',F6.4)", {l.thetaError});
  return head;
}

DeckTail readCentringAndMatrix(DeckFile& deck, bool withUserMatrix) {
  DeckValues values;
  readLines(deck, 16, 18, values);
  if (withUserMatrix) readLines(deck, 19, 23, values);
  return values.tail;
}

}  // namespace cellan
