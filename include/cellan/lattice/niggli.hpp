// The Niggli reduced cell with a tolerance, as cctbx, gemmi and spglib
// compute it, and the Buerger and Niggli conditions as predicates of their
// own, so that a result can be checked without trusting the reduction.
#pragma once

#include "cellan/lattice/basis_change.hpp"
#include "cellan/lattice/cell.hpp"

namespace cellan::lattice {

// The main conditions of a Buerger cell (International Tables A, 9.2.2;
// Krivy & Gruber 1976): A <= B <= C, |xi| <= B, |eta| <= A, |zeta| <= A,
// the three off-diagonal terms all positive or all non-positive, and
// A + B + xi + eta + zeta >= 0 for the non-positive type: a, b, c are
// three shortest non-coplanar lattice vectors. The order of the terms on
// equal lengths (|xi| <= |eta| when A = B, ...) is left to the Niggli
// conditions. Exact for epsilon 0; otherwise each comparison holds within
// the absolute epsilon, and a term within epsilon of 0 counts as 0 or as
// positive, as the tolerant reduction leaves it.
bool isBuergerReduced(const TolerantG6& form, double epsilon);

// The Buerger conditions and the special conditions of the Niggli cell
// (International Tables A, 9.2.2; Krivy & Gruber 1976, conditions on the
// boundaries A = B, B = C, xi = +-B, eta = +-A, zeta = +-A and
// A + B + xi + eta + zeta = 0). A boundary counts when it holds within
// epsilon, and its condition must then hold within epsilon.
bool isNiggliReduced(const TolerantG6& form, double epsilon);

// 1e-5 V^(1/3), in square angstrom, applied to the G6 elements: the
// tolerance of cctbx's Krivy-Gruber reduction (relative_epsilon 1e-5 times
// the cube root of the volume; Grosse-Kunstleve, Sauter & Adams, Acta Cryst.
// 2004, A60, 1-6), so that the cell found is the one cctbx finds. For cells
// of 2 to 30 angstrom it is 2e-5 to 3e-4, about 1e-6 of the A, B, C terms:
// far above the double rounding that leaves an exact 90 or 120 degree cell
// off its boundary (1e-15 relative), and far below what a deck's errors can
// tell apart (an error of 1e-4 angstrom on a 10 angstrom axis moves A by
// 2e-3).
double niggliEpsilon(const TolerantG6& form);

// Krivy-Gruber passes before the reduction gives up. Each pass that acts
// shortens the cell or fixes a sign, so a sound cell needs far fewer; the
// cap only stops a cycle between two forms that a tolerance can cause on a
// nearly flat cell.
inline constexpr int kNiggliPassCap = 1000;

// The largest entry of the change of basis from the input before the
// reduction gives up too. A step's matrix has entries -1 to 1, so no
// product of one overflows below it; and the lattice's group table takes
// the Niggli axes over a centring's halves (entries up to 3 * 2^24) with
// the rotations of its group (entries -8 to 7), entries up to 72 * 2^24,
// within int. Only a cell within a hair of flat, or with lengths some
// millions of times apart, has a reduction that reaches it; the lattice's
// other products are checked (EntryOverflow).
inline constexpr int kNiggliLargestEntry = 1 << 24;

struct TolerantNiggliReduction {
  TolerantG6 form;                // the reduced metric
  TolerantCell cell;              // the same, as parameters
  IntMatrix fromInput;    // rows: the reduced axes in terms of the input axes
  double epsilon = 0;     // the tolerance used
  int passes = 0;         // Krivy-Gruber steps that acted
  bool converged = false; // false: the pass cap was reached, or the cell is flat
                          // (volume below 1e-6 abc) and is returned as given
};

// Krivy & Gruber (1976) steps 1 to 8 with the tolerance niggliEpsilon of the
// input form. The input is taken as primitive.
TolerantNiggliReduction tolerantNiggli(const TolerantCell& cell);
TolerantNiggliReduction tolerantNiggli(const TolerantG6& form, double epsilon);

}  // namespace cellan::lattice
