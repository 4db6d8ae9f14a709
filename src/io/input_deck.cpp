// The input deck, read in two blocks around the cell metric, with its echo
// records and the one plausibility test of the cell.
#include <span>

#include "cellan/numeric.hpp"
#include "cellan/run.hpp"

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

bool readInputDeck(Run& run) {
  RunState& s = run.state;
  DeckFile& deck = run.deck;
  RunOptions& o = s.options;

  deck.readRecord("(20A4)", {std::span<char>(s.title)}, "the title");
  run.writeRecord("(' ',20A4)", {std::string_view(s.title.data(), s.title.size())});

  deck.readRecord(kSwitch, {&o.skipReflectionList}, "switch 1, the reflection listing, in column 70");
  deck.readRecord(kSwitch, {&o.skipUserMatrix}, "switch 2, the user matrix, in column 70");
  deck.readRecord(kSwitch, {&o.skipMatrixTest}, "switch 3, the matrix multiplicity test, in column 70");
  deck.readRecord(kSwitch, {&o.skipNiggli}, "switch 4, the Niggli reduction, in column 70");
  deck.readRecord(kSwitch, {&o.skipBuergerTest}, "switch 5, the Buerger test, in column 70");
  deck.readRecord(kSwitch, {&o.matrixRange}, "the matrix range in column 70");
  // The Buerger test works on the reduced cell.
  if (o.skipBuergerTest == 0) o.skipNiggli = 0;

  UnitCell& cell = s.cell;
  deck.readRecord(kThreeReals, {&cell.a, &cell.b, &cell.c}, "a, b, c in columns 11-20, 31-40, 51-60");
  deck.readRecord(kThreeReals, {&cell.alpha, &cell.beta, &cell.gamma},
                  "alpha, beta, gamma in columns 11-20, 31-40, 51-60");
  s.meanCellSums.fill(0.0f);

  deck.readRecord("(80X)", {}, "a free line before the errors");
  CellErrors& e = s.cellErrors;
  deck.readRecord(kThreeReals, {&e.a, &e.b, &e.c}, "the errors of a, b, c in columns 11-20, 31-40, 51-60");
  deck.readRecord(kThreeReals, {&e.alpha, &e.beta, &e.gamma},
                  "the errors of alpha, beta, gamma in columns 11-20, 31-40, 51-60");

  if (!checkCellPlausible(cell)) {
    run.writeRecord("(' THE UNIT CELL PARAMETERS ARE IRRELEVANT ')");
    run.writeRecord("(' NO NEED TO GO ON !!!!! ')");
    return false;
  }
  s.toleranceErrors = s.cellErrors;

  deck.readRecord("(10X,I3,10X,I3,10X,I3,10X,F10.6)", {&s.hMax, &s.kMax, &s.lMax, &s.dMin},
                  "the index limits in columns 11-13, 24-26, 37-39 and the d threshold in columns 50-59");
  deck.readRecord("(60X,F8.6)", {&s.wavelength}, "the wavelength in columns 61-68");
  run.writeRecord("(' X-RAY WAVELENGTH: ',F8.6)", {s.wavelength});
  run.writeRecord("(' H MAXIMUM',I3,5X,'K MAXIMUM',I3,5X,' L MAXIMUM',I3)", {s.hMax, s.kMax, s.lMax});
  run.writeRecord("(' ONLY THE D VALUES GREATER THAN ',F9.5,' WILL BE PRINTED')", {s.dMin});

  deck.readRecord("(60X,F6.4)", {&s.thetaError}, "the error on theta in columns 61-66");
  run.writeRecord("(' EXPERIMENTAL ERROR ON THETA: ',F6.4)", {s.thetaError});
  s.thetaError = store(Wide(2) * widen(s.thetaError));
  return true;
}

void readCentringAndMatrix(Run& run) {
  RunState& s = run.state;
  DeckFile& deck = run.deck;
  deck.readRecord(kSwitch, {&s.centring}, "the centring code in column 70");
  deck.readRecord("(80X)", {}, "a free line after the centring code");
  deck.readRecord("(80X)", {}, "a free line after the centring code");
  if (s.options.skipUserMatrix != 0) return;
  deck.readRecord("(80X)", {}, "a free line before the user matrix");
  deck.readRecord("(80X)", {}, "a free line before the user matrix");
  auto& m = s.transformMatrix.m;
  deck.readRecord(kMatrixRow, {&m[0][0], &m[0][1], &m[0][2]}, "row 1 of the user matrix in columns 16-20, 36-40, 56-60");
  deck.readRecord(kMatrixRow, {&m[1][0], &m[1][1], &m[1][2]}, "row 2 of the user matrix in columns 16-20, 36-40, 56-60");
  deck.readRecord(kMatrixRow, {&m[2][0], &m[2][1], &m[2][2]}, "row 3 of the user matrix in columns 16-20, 36-40, 56-60");
}

}  // namespace cellan
