// The input deck, read in two blocks around the cell metric, with its echo
// records and the one plausibility test of the cell.
#include <span>

#include "cellan/files.hpp"
#include "cellan/deck.hpp"

namespace cellan {
namespace {

constexpr const char* kThreeReals = "(10X,F10.6,10X,F10.6,10X,F10.6)";
constexpr const char* kSwitch = "(69X,I1)";
constexpr const char* kMatrixRow = "(15X,F5.2,15X,F5.2,15X,F5.2)";

}  // namespace

bool checkCellPlausible(const UnitCell& cell) {
  if (cell.a < 1.0f || cell.b < 1.0f || cell.c < 1.0f) return false;
  if (cell.alpha > 170.0f || cell.beta > 170.0f || cell.gamma > 170.0f) return false;
  if (cell.alpha < 10.0f || cell.beta < 10.0f || cell.gamma < 10.0f) return false;
  return true;
}

DeckHead readInputDeck(DeckFile& deck, ReportFile& report) {
  DeckHead head;
  deck.readRecord("(20A4)", {std::span<char>(head.title)}, "the title");
  report.writeRecord("(' ',20A4)", {std::string_view(head.title.data(), head.title.size())});

  RunOptions& o = head.options;
  deck.readRecord(kSwitch, {&o.skipReflectionList}, "switch 1, the reflection listing, in column 70");
  deck.readRecord(kSwitch, {&o.skipUserMatrix}, "switch 2, the user matrix, in column 70");
  deck.readRecord(kSwitch, {&o.skipMatrixTest}, "switch 3, the matrix multiplicity test, in column 70");
  deck.readRecord(kSwitch, {&o.skipNiggli}, "switch 4, the Niggli reduction, in column 70");
  deck.readRecord(kSwitch, {&o.skipBuergerTest}, "switch 5, the Buerger test, in column 70");
  deck.readRecord(kSwitch, {&o.matrixRange}, "the matrix range in column 70");

  UnitCell& cell = head.cell;
  deck.readRecord(kThreeReals, {&cell.a, &cell.b, &cell.c}, "a, b, c in columns 11-20, 31-40, 51-60");
  deck.readRecord(kThreeReals, {&cell.alpha, &cell.beta, &cell.gamma},
                  "alpha, beta, gamma in columns 11-20, 31-40, 51-60");

  deck.readRecord("(80X)", {}, "a free line before the errors");
  CellErrors& e = head.errors;
  deck.readRecord(kThreeReals, {&e.a, &e.b, &e.c}, "the errors of a, b, c in columns 11-20, 31-40, 51-60");
  deck.readRecord(kThreeReals, {&e.alpha, &e.beta, &e.gamma},
                  "the errors of alpha, beta, gamma in columns 11-20, 31-40, 51-60");

  head.plausible = checkCellPlausible(cell);
  if (!head.plausible) {
    report.writeRecord("(' THE UNIT CELL PARAMETERS ARE IRRELEVANT ')");
    report.writeRecord("(' NO NEED TO GO ON !!!!! ')");
    return head;
  }

  ListingLimits& l = head.listing;
  deck.readRecord("(10X,I3,10X,I3,10X,I3,10X,F10.6)", {&l.hMax, &l.kMax, &l.lMax, &l.dMin},
                  "the index limits in columns 11-13, 24-26, 37-39 and the d threshold in columns 50-59");
  deck.readRecord("(60X,F8.6)", {&l.wavelength}, "the wavelength in columns 61-68");
  report.writeRecord("(' X-RAY WAVELENGTH: ',F8.6)", {l.wavelength});
  report.writeRecord("(' H MAXIMUM',I3,5X,'K MAXIMUM',I3,5X,' L MAXIMUM',I3)", {l.hMax, l.kMax, l.lMax});
  report.writeRecord("(' ONLY THE D VALUES GREATER THAN ',F9.5,' WILL BE PRINTED')", {l.dMin});

  deck.readRecord("(60X,F6.4)", {&l.thetaError}, "the error on theta in columns 61-66");
  report.writeRecord("(' EXPERIMENTAL ERROR ON THETA: ',F6.4)", {l.thetaError});
  return head;
}

DeckTail readCentringAndMatrix(DeckFile& deck, bool withUserMatrix) {
  DeckTail tail;
  deck.readRecord(kSwitch, {&tail.centring}, "the centring code in column 70");
  deck.readRecord("(80X)", {}, "a free line after the centring code");
  deck.readRecord("(80X)", {}, "a free line after the centring code");
  if (!withUserMatrix) return tail;
  deck.readRecord("(80X)", {}, "a free line before the user matrix");
  deck.readRecord("(80X)", {}, "a free line before the user matrix");
  auto& m = tail.userMatrix.m;
  deck.readRecord(kMatrixRow, {&m[0][0], &m[0][1], &m[0][2]}, "row 1 of the user matrix in columns 16-20, 36-40, 56-60");
  deck.readRecord(kMatrixRow, {&m[1][0], &m[1][1], &m[1][2]}, "row 2 of the user matrix in columns 16-20, 36-40, 56-60");
  deck.readRecord(kMatrixRow, {&m[2][0], &m[2][1], &m[2][2]}, "row 3 of the user matrix in columns 16-20, 36-40, 56-60");
  return tail;
}

}  // namespace cellan
