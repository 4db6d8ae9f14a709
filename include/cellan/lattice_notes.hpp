// Notes that hold the report's exact results against the lattice as the
// crystallographic libraries see it, computed independently in double
// precision with their tolerance (lattice/).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cellan/reduction.hpp"
#include "cellan/types.hpp"

namespace cellan {

// When the printed Niggli cell is not the lattice's Niggli cell (a form on a
// boundary of the Niggli conditions stops the exact comparisons at another
// reduced cell; the step limit stops them anywhere): the Niggli cell and the
// matrix that takes the printed cell to it.
std::optional<std::string> niggliNote(const UnitCell& primitive, const ReducedCell& printed);

// When the matrix test on centred axes counted the rotations of the
// primitive lattice those axes span rather than those of the centred
// lattice: the count of the centred lattice and how to get it printed.
std::optional<std::string> countNote(std::int32_t printedCount, std::int32_t centring, const UnitCell& input,
                                     const CellErrors& errors);

}  // namespace cellan
