// What a run does, derived once from the deck's switches.
#pragma once

#include "cellan/deck.hpp"
#include "cellan/lattice_symmetry.hpp"

namespace cellan {

// Switch 5 holds 0 (run the Buerger test) or 8 (the matrix multiplicity
// test reports as the Buerger test does); nothing but runModeFromDeck reads
// its value.
struct RunMode {
  ComparisonMode comparison = ComparisonMode::Multiplicity;
  bool buergerTest = false;
};

RunMode runModeFromDeck(const RunOptions& options);

// The Buerger test needs the reduced cell, so switch 5 = 0 asks for the
// reduction too.
bool reductionWanted(const RunOptions& options);

}  // namespace cellan
