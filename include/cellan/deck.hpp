// The input deck: what its lines hold, read in two blocks around the cell
// metric, with the echo records and the plausibility test of the cell.
// Every value here is the deck's, as read, for the whole run; what the
// program derives from them (the run mode, the doubled theta error, the
// centring after the listing) is derived where it is used.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cellan/types.hpp"

namespace cellan {

class DeckFile;
class ReportFile;

// Column 70 of lines 2 to 7. For the five switches 0 means "perform".
struct RunOptions {
  std::int32_t skipReflectionList = 0;
  std::int32_t skipUserMatrix = 0;
  std::int32_t skipMatrixTest = 0;
  std::int32_t skipNiggli = 0;
  std::int32_t skipBuergerTest = 0;
  std::int32_t matrixRange = 0;
};

// Lines 13 to 15: the index box, the d threshold (angstrom), the wavelength
// (angstrom) and the error on theta (degrees, as typed).
struct ListingLimits {
  std::int32_t hMax = 0, kMax = 0, lMax = 0;
  float dMin = 0;
  float wavelength = 0;
  float thetaError = 0;
};

// Lines 1 to 15. When the cell is not plausible the deck is read only up
// to line 12 and `listing` stays zero.
struct DeckHead {
  std::array<char, 80> title{};
  RunOptions options;
  UnitCell cell;
  CellErrors errors;
  bool plausible = false;
  ListingLimits listing;
};

// Lines 16 to 23: the centring code as read and the user matrix (zero when
// switch 2 does not ask for it).
struct DeckTail {
  std::int32_t centring = 0;
  Matrix3 userMatrix;
};

// An axis of at least 1 angstrom and angles from 10 to 170 degrees.
bool checkCellPlausible(const UnitCell& cell);

// Reads and echoes lines 1 to 15; for a cell that is not plausible, writes
// the two rejection records after line 12 and reads no further.
DeckHead readInputDeck(DeckFile& deck, ReportFile& report);

// Reads lines 16 to 18 and, when `withUserMatrix`, lines 19 to 23.
DeckTail readCentringAndMatrix(DeckFile& deck, bool withUserMatrix);

// The input notes of a deck: what its lines hold that was read without a
// failure but is almost surely not what was meant (a decimal comma, a tab,
// a real without its point, a number begun one column early, a negative
// index limit). `lines` are the lines read, line 1 first. The note on a
// centring code outside 1 to 4 depends on switch 1 and is the driver's
// (centringCodeNote).
std::vector<std::string> deckInputNotes(const std::vector<std::string>& lines, const DeckHead& head);

// Why a cell is not plausible: each parameter and the bound it fails.
std::string rejectionNote(const UnitCell& cell);

}  // namespace cellan
