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

namespace cellan::lattice {

enum class CrystalFamily { Triclinic, Monoclinic, Orthorhombic, Tetragonal, Hexagonal, Cubic };

// hR belongs to the hexagonal family (rhombohedral lattice system).
enum class BravaisType { aP, mP, mC, oP, oC, oI, oF, tP, tI, hP, hR, cP, cI, cF };

std::string_view symbolOf(BravaisType type);   // "aP", ..., "cF"
std::string_view nameOf(CrystalFamily family);  // "triclinic", ...
CrystalFamily familyOf(BravaisType type);
// The order of the rotation group of the type's holohedry.
int rotationOrderOf(BravaisType type);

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
  // settings the lattice rotations turn into each other, with the same cell
  // within the errors, the one nearest to the axes as entered is taken.
  // Lengths and angles are those of the measured cell, not symmetrised.
  Cell conventional;
  // Rows: the conventional axes in terms of the axes as entered, the cell of
  // the deck with its centring (not its primitive cell). Integer for a P
  // deck, halves possible for a centred one.
  RationalMatrix conventionalFromInput;
  // The same from the Niggli cell (integer; its determinant is the number of
  // lattice points in the conventional cell: 1 P, 2 C and I, 3 R, 4 F).
  IntMatrix conventionalFromNiggli;
  NiggliReduction niggli;        // of the primitive cell of the input
  RationalMatrix niggliFromInput;
  RotationGroup rotations;       // in the Niggli cell's axes
};

// The lattice of `input` (the deck's cell and centring) within `errors`;
// none for a cell that is flat or does not reduce within the pass cap.
std::optional<BravaisLattice> bravaisLatticeOf(const Cell& input, Centring centring,
                                               const ParameterErrors& errors);

}  // namespace cellan::lattice
