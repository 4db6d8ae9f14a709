// The lattice section as plain text, for a person (the --lattice option):
// the answer, its symmetrised conventional cell, the Niggli cell, and the
// lattices nearby with their deviations and misfits.
#pragma once

#include <optional>
#include <string>

#include "cellan/lattice/bravais.hpp"
#include "cellan/summary.hpp"

namespace cellan {

// The section of a lattice, every line ended by a line end.
std::string latticeText(const lattice::BravaisLattice& lattice);

// The section of a run: its deck's lattice, or a line saying why there is
// none (a cell not read, rejected, or flat).
std::string latticeSectionOf(const RunSummary& summary);

}  // namespace cellan
