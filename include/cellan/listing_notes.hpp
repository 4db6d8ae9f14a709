// The note on reflections that the index limits leave out of the list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cellan/deck.hpp"
#include "cellan/types.hpp"

namespace cellan {

// The listing prints only the reflections of the box -hmax..hmax,
// -kmax..kmax, -lmax..lmax, though its heading promises every d above the
// threshold. Where allowed reflections (by the centring, a code outside 1
// to 4 counting as P) with d above the threshold lie outside the box: how
// many, the largest d among them, and the smallest index limits that list
// them all. Computed in double precision from the deck's cell; a d within
// 1e-6 (relative) of the threshold is left to the listing's own rounding
// and not counted. None for a negative limit (which has a note of its own)
// or a box of more than 2e7 triples.
std::optional<std::string> indexLimitsNote(const UnitCell& cell, const ListingLimits& limits, std::int32_t centring);

}  // namespace cellan
