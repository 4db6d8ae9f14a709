// The proper rotations of a lattice within the deck's errors on the cell
// parameters: the determinant +1 integer matrices that leave the cell's six
// parameters unchanged within those errors.
#pragma once

#include <vector>

#include "cellan/lattice/basis_change.hpp"
#include "cellan/lattice/cell.hpp"

namespace cellan::lattice {

// Errors of a, b, c in angstrom and of alpha, beta, gamma in degrees. A
// parameter matches when |difference| <= its error, floored below.
struct TolerantErrors {
  double a = 0, b = 0, c = 0;
  double alpha = 0, beta = 0, gamma = 0;
};

// The floor of every error: the deck stores each value as a float, which
// tells it to half a unit in its last place (2^-24 of it, relative), so a
// difference of a few such units is no difference the deck can express;
// and the double-precision arithmetic of this module leaves a cell entered
// with exact symmetry 1e-15 off it (60.00000000000001 degrees), which an
// error of 0 must not count against it. kErrorFloorUlps units of the
// float's last place of the parameter compared: for 90 degrees 3.1e-5
// degree, for 5 angstrom 1.9e-6 angstrom.
inline constexpr int kErrorFloorUlps = 4;
double errorFloor(double value);  // kErrorFloorUlps ulps of the float nearest to value
// Each error raised to the floor of its parameter's value in `values`.
TolerantErrors flooredErrors(const TolerantErrors& errors, const TolerantCell& values);

// The matrices of determinant +1 with entries -range..range, in
// lexicographic order of their rows: 3480 for range 1, 67704 for range 2,
// none for any other range (the matrix test's range 0 tests nothing).
const std::vector<IntMatrix>& rotationCandidates(int range);

// Whether the axes M(a, b, c) have the six parameters of the cell within
// the errors.
bool preservesCell(const TolerantCell& cell, const IntMatrix& matrix, const TolerantErrors& errors);

// The candidates of the range that preserve the given cell as it is (no
// reduction): what the matrix multiplicity test counts on a cell.
std::vector<IntMatrix> cellPreservingMatrices(const TolerantCell& cell, const TolerantErrors& errors, int range = 1);
int cellPreservingCount(const TolerantCell& cell, const TolerantErrors& errors, int range = 1);

// Whether every product of two of the matrices is one of them, for
// invertible matrices (the candidates are): the closure test of the
// rotation group, by the group the matrices generate.
bool isClosedUnderProducts(const std::vector<IntMatrix>& set);

// Whether the set is the proper rotation group of a lattice holohedry
// (1, 2, 222, 32, 422, 622 or 432), by how many elements of each order it
// holds; for a set that is a group.
bool isHolohedryGroup(const std::vector<IntMatrix>& group);
// The same from the order of a group and its numbers of two-, three-,
// four- and six-fold rotations.
bool isHolohedryGroup(int order, int twoFolds, int threeFolds, int fourFolds, int sixFolds);

// The matrix test's rule made a group: the rotations that keep a Niggli
// (or Buerger) reduced cell within the errors, each rotated cell compared
// with the cell. (The Bravais type is found by the other rule, the
// symmetrised cell within the errors: bravaisLatticeOf.) On such a cell
// every lattice rotation has entries -1..1 (checked against
// cctbx's lattice symmetry by the cross-check), so the group is found among
// the 3480 candidates. When the matrices that match within the errors do not
// form a group of a lattice holohedry (errors that tolerate some of a higher
// symmetry's rotations but not all), the group is the largest holohedry
// group (1, 2, 4, 6, 8, 12 or 24 rotations) that lies wholly among them, and
// of equally large ones the one whose worst matrix departs least from the
// cell in units of the errors: the symmetry that the errors tolerate as a
// whole.
// Errors so large that more than 48 matrices match, group or not, tell no
// lattice: the rotations are then empty.
struct RotationGroup {
  std::vector<IntMatrix> rotations;  // in the reduced cell's axes, in the candidates' order
  int matchedWithinErrors = 0;       // matrices that match, group or not
};
RotationGroup latticeRotationGroup(const TolerantCell& reduced, const TolerantErrors& errors);

}  // namespace cellan::lattice
