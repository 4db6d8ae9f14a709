// Notes that hold the report's exact results against the lattice as the
// crystallographic libraries see it, computed independently in double
// precision with their tolerance (lattice/).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cellan/lattice/bravais.hpp"
#include "cellan/reduction.hpp"
#include "cellan/types.hpp"

namespace cellan {

// When the printed Niggli cell is not the lattice's Niggli cell (a form on a
// boundary of the Niggli conditions stops the exact comparisons at another
// reduced cell; the step limit stops them anywhere): the Niggli cell and the
// matrix that takes the printed cell to it.
std::optional<std::string> niggliNote(const UnitCell& primitive, const ReducedCell& printed);

// Where the matrix test's count differs from the rotation count of the
// lattice of the deck's cell and centring within its errors (a centring
// code outside 1 to 4 counts as P), whatever the centring: the lattice,
// why the counts differ, and the matrix range that prints the lattice's
// count where there is one. `range` is the deck's matrix range;
// `onReducedCell` for the deferred test, which ran on the reduced cell;
// `lattice` is latticeOfDeck's answer for that cell, centring and errors.
std::optional<std::string> countNote(std::int32_t printedCount, std::int32_t centring, std::int32_t range,
                                     bool onReducedCell, const UnitCell& input, const CellErrors& errors,
                                     const std::optional<lattice::BravaisLattice>& lattice);

// For a centring code outside 1 to 4 (deck line 16, column 70): how the run
// takes it, which depends on switch 1. The reflection list treats the code
// as P and hands P on to every later section, so that the primitive cell
// prints the identity matrix; without the list the code stays as it is and
// the primitive cell section prints no matrix at all.
std::optional<std::string> centringCodeNote(std::int32_t centring, bool reflectionListRan);

}  // namespace cellan
