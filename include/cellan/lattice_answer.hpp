// The lattice of one cell as a plain value, for the doors that answer a
// cell without a deck (the Python module, batch runners): what the JSON
// summary's `lattice` member holds, computed by the same call
// (lattice::bravaisLatticeOf on the cell, the centring and the errors).
// Only plain numbers and strings cross this header, so the lattice layer
// can change its own types behind it.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cellan {

// a, b, c in angstrom; alpha, beta, gamma in degrees. The same order for
// the six errors.
using CellParameters = std::array<double, 6>;

// Rows: the new axes in terms of the axes as entered, entry (i, j) =
// numerator[i][j] / denominator, in lowest terms (denominator 1 for an
// integer matrix, 2 where a centred cell's halves appear).
struct AxesMatrix {
  std::array<std::array<int, 3>, 3> numerator{};
  int denominator = 1;
};

// A Bravais type near the cell (the summary's lattice candidates).
struct LatticeNeighbour {
  int typeCode = 0;
  std::string_view bravaisType;
  double deviation = 0;      // the largest obliquity of its two-fold axes, degrees
  double misfit = 0;         // largest |parameter - symmetrised| / error
  bool withinErrors = false;
  CellParameters symmetrisedCell{};
  AxesMatrix conventionalFromInput;
};

struct LatticeAnswer {
  // Empty when the lattice was found; otherwise why not, and every other
  // member is left at its default.
  std::string error;
  int typeCode = -1;               // index into bravaisTypeSymbols()
  std::string_view bravaisType;    // "aP", ..., "cF"
  int familyCode = -1;             // index into crystalFamilyNames()
  std::string_view crystalFamily;  // "triclinic", ..., "cubic"
  int rotationCount = 0;           // proper rotations of the lattice (1 to 24)
  CellParameters conventionalCell{};  // the measured cell on the conventional axes
  AxesMatrix conventionalFromInput;
  CellParameters niggliCell{};
  AxesMatrix niggliFromInput;
  // The symmetrised conventional cell and the lattices within 3 degrees
  // (the summary's `symmetrisedCell` and `candidates`); none with an error,
  // and no candidates where they were not asked for (CandidateList).
  std::optional<CellParameters> symmetrisedCell;
  std::optional<std::vector<LatticeNeighbour>> candidates;
};

// Whether latticeOfCell lists the candidates. The answer is the same
// either way; without the list the types below the answer's symmetry are
// not weighed (lattice::CandidateRows::ToAnswer), which is most of the
// work for a cell of high symmetry.
enum class CandidateList { Listed, Omitted };

// The deck's centring codes by their letters: P 1, C 2, I 3, F 4; none for
// any other text.
std::optional<int> centringCodeOf(std::string_view letter);

// The errors taken when a caller gives none: 0.1 % of each length and 0.1
// degree on each angle, the uncertainty of a routine indexing (a careful
// refinement is ten times tighter, and then its own errors are better).
CellParameters defaultLatticeErrors(const CellParameters& cell);

// The lattice of `cell` with the deck's centring code (1 to 4) within
// `errors`. A cell the program would reject (an axis shorter than 1
// angstrom, an angle outside 10 to 170 degrees), a number that is not
// finite, a negative error, a centring code outside 1 to 4, and a cell for
// which the lattice layer finds no lattice (flat, or errors so large that
// they admit no lattice's rotations as a whole) give an answer with its
// `error`. Safe to call from several threads at once.
LatticeAnswer latticeOfCell(const CellParameters& cell, const CellParameters& errors, int centringCode,
                            CandidateList list = CandidateList::Listed);

// The Bravais type symbols and crystal family names, by code.
std::span<const std::string_view> bravaisTypeSymbols();
std::span<const std::string_view> crystalFamilyNames();

}  // namespace cellan
