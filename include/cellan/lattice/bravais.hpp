// The Bravais lattice of a cell within its errors, and its conventional
// cell in the standard setting, found from the lattice's rotation group.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "cellan/lattice/basis_change.hpp"
#include "cellan/lattice/cell.hpp"
#include "cellan/lattice/niggli.hpp"
#include "cellan/lattice/rotations.hpp"
#include "cellan/lattice/twofolds.hpp"

namespace cellan::lattice {

enum class CrystalFamily { Triclinic, Monoclinic, Orthorhombic, Tetragonal, Hexagonal, Cubic };

// hR belongs to the hexagonal family (rhombohedral lattice system).
enum class BravaisType { aP, mP, mC, oP, oC, oI, oF, tP, tI, hP, hR, cP, cI, cF };

std::string_view symbolOf(BravaisType type);   // "aP", ..., "cF"
std::string_view nameOf(CrystalFamily family);  // "triclinic", ...
CrystalFamily familyOf(BravaisType type);
// The order of the rotation group of the type's holohedry.
int rotationOrderOf(BravaisType type);

// A Bravais type whose lattice lies within Le Page's tolerance
// (kLatticeMaxDelta) of the cell: one subgroup of the lattice symmetry
// within that tolerance, symmetrised.
struct LatticeCandidate {
  BravaisType type = BravaisType::aP;
  // The largest obliquity of the subgroup's two-fold axes, in degrees (Le
  // Page 1982; cctbx's find_max_delta): 0 for aP.
  double deviation = 0;
  // The largest |p - s| / e over the deck's six parameters p, s the same
  // parameter of the symmetrised cell on the deck's axes and e the deck's
  // error, floored (flooredErrors): at most 1 when the cell lies within its
  // errors of the lattice.
  double misfit = 0;
  bool withinErrors = false;
  // The conventional cell (the setting of BravaisLattice::conventional) of
  // the metric averaged over the subgroup, R G R^T over its rotations R,
  // with the type's equal lengths and its angles of 90 and 120 degrees
  // imposed exactly.
  TolerantCell symmetrised;
  RationalMatrix conventionalFromInput;
  IntMatrix conventionalFromNiggli;
  std::vector<IntMatrix> rotations;  // in the Niggli axes
};

struct BravaisLattice {
  BravaisType type = BravaisType::aP;
  CrystalFamily family = CrystalFamily::Triclinic;
  // The conventional cell in the standard setting: aP the Niggli cell; mP
  // and mC unique axis b, beta >= 90, C centring for mC, a the shortest
  // lattice vector perpendicular to b that the setting allows and c the
  // shortest that completes it, which puts beta closest to 90 for that a
  // (cctbx's best cell, C-centred); oP, oI, oF a <= b <= c; oC C-face
  // centred, a <= b; tP, tI the 4-fold axis c, a along a 2-fold axis; hP and
  // hR hexagonal axes, gamma 120, hR obverse (centring at 2/3 1/3 1/3); cP,
  // cI, cF the three 4-fold axes. Every setting is right-handed, and of the
  // settings the lattice rotations turn into each other, with the same
  // symmetrised cell, the one nearest to the axes as entered is taken (the
  // least sum of |entry - identity| of its matrix from the input, then the
  // last in the order of the entries: an exact rule on integers).
  // Lengths and angles are those of the measured cell, not symmetrised.
  TolerantCell conventional;
  TolerantCell symmetrised;  // the same cell symmetrised (LatticeCandidate::symmetrised)
  // Rows: the conventional axes in terms of the axes as entered, the cell of
  // the deck with its centring (not its primitive cell). Integer for a P
  // deck, halves possible for a centred one.
  RationalMatrix conventionalFromInput;
  // The same from the Niggli cell (integer; its determinant is the number of
  // lattice points in the conventional cell: 1 P, 2 C and I, 3 R, 4 F).
  IntMatrix conventionalFromNiggli;
  TolerantNiggliReduction niggli;        // of the primitive cell of the input
  RationalMatrix niggliFromInput;
  // In the Niggli cell's axes: the type's rotations, and as the count
  // matched within the errors the matrices of entries -1..1 that keep the
  // Niggli cell within them, which the matrix test counts on it.
  RotationGroup rotations;
  // Every type within kLatticeMaxDelta degrees, one row each (of several
  // subgroups of one type the one within the errors, then of least
  // deviation), from the highest symmetry down (rotation count, then
  // deviation); the type above is the first row within the errors.
  std::vector<LatticeCandidate> candidates;
};

// Whether bravaisLatticeOf forms RotationGroup::matchedWithinErrors, the
// count of the matrix test on the Niggli cell: only the notes on a deck
// read it, and a door that answers the lattice alone (latticeOfCell) spares
// that enumeration, about a tenth of the work. NotFormed leaves it 0.
enum class MatchCount { Formed, NotFormed };

// Which rows of BravaisLattice::candidates bravaisLatticeOf forms: every
// type within kLatticeMaxDelta (All), or only those of as many rotations
// as the answer or more (ToAnswer), which are all that the answer reads:
// it is the first row within the errors from the highest symmetry down.
// A door that gives the lattice without its candidates (the arrays of many
// cells) spares the rest, the lower types' settings and misfits: most of
// the work for a cell of high symmetry, none for a triclinic one. The rows
// it forms are those that All gives for the same types.
enum class CandidateRows { All, ToAnswer };

// The lattice of `input` (the deck's cell and centring) within `errors`:
// of the types whose lattice lies within kLatticeMaxDelta degrees, the
// highest whose symmetrised cell lies within the errors, every parameter
// within its error (floored) of the symmetrised value; none for a cell that
// is flat or does not reduce within the pass cap or within the integers
// (EntryOverflow).
std::optional<BravaisLattice> bravaisLatticeOf(const TolerantCell& input, Centring centring,
                                               const TolerantErrors& errors, MatchCount count = MatchCount::Formed,
                                               CandidateRows rows = CandidateRows::All);

// The rows of BravaisLattice::candidates for a cell and its Niggli
// reduction. Throws EntryOverflow where a change of basis leaves int.
std::vector<LatticeCandidate> latticeCandidates(const TolerantCell& input, const TolerantErrors& errors,
                                                const TolerantNiggliReduction& niggli, const RationalMatrix& niggliFromInput,
                                                CandidateRows rows = CandidateRows::All);

}  // namespace cellan::lattice
