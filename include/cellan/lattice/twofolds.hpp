// The two-fold axes of a lattice within an angular tolerance, by Le Page's
// method (Le Page, J. Appl. Cryst. 1982, 15, 255-259): a direction of the
// lattice is a two-fold axis when a lattice plane is perpendicular to it,
// and the angle between the direction and the plane's normal, the
// obliquity, measures how far it is from being one. Of a Buerger (or Niggli)
// reduced cell, every two-fold axis of the lattice has direct indices u and
// reciprocal indices h of at most 2, with u.h 1 or 2; the two-folds that
// lie within the tolerance generate the lattice's symmetry within it, as
// cctbx's lattice_symmetry.group finds it.
#pragma once

#include <cstddef>
#include <vector>

#include "cellan/lattice/basis_change.hpp"
#include "cellan/lattice/cell.hpp"

namespace cellan::lattice {

// Le Page's tolerance of the lattices nearby, in degrees (cctbx's
// max_delta of 3 for its lattice-symmetry listing).
inline constexpr double kLatticeMaxDelta = 3.0;

struct TwoFold {
  IntMatrix rotation;     // in the reduced axes, rows: the new axes
  double obliquity = 0;   // degrees
};

// The obliquity, in degrees, of the axis of the half turn `r` in the
// metric `form`: the angle between its direct axis u (x r = x) and its
// reciprocal axis h (r h = h), cos = |u.h| / (|u| |h|), 0 when the cosine
// is within 1e-10 of 1 (cctbx's find_max_delta).
double obliquityOf(const TolerantG6& form, const IntMatrix& r);

// The half turns of the reduced cell with obliquity at most maxDelta, by
// rising obliquity (ties in the lexicographic order of their matrices).
std::vector<TwoFold> twoFoldsWithin(const TolerantG6& reduced, double maxDelta);

// The group that the two-folds within maxDelta generate, taken in order of
// rising obliquity, a two-fold kept only when the group it completes is
// finite (24 rotations at most) and has no two-fold above maxDelta: the
// lattice symmetry within the tolerance, as the proper rotations.
std::vector<IntMatrix> latticeGroupWithin(const TolerantG6& reduced, double maxDelta);
// The same, with obliquities[i] the obliquityOf of the group's rotation i
// when it is a half turn and 0 otherwise.
std::vector<IntMatrix> latticeGroupWithin(const TolerantG6& reduced, double maxDelta, std::vector<double>& obliquities);

// The closure of `generators` under products with the identity, in the
// lexicographic order of the matrices; an empty set when it grows beyond
// `cap` elements or forms a matrix with an entry outside -8..7 (which no
// rotation of a lattice near a reduced cell has).
std::vector<IntMatrix> generatedGroup(const std::vector<IntMatrix>& generators, std::size_t cap = 24);

}  // namespace cellan::lattice
