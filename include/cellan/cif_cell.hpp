// The cells of a CIF: each data block's _cell_length_a|b|c and
// _cell_angle_alpha|beta|gamma with their standard uncertainties, the
// lattice letter of its space group and its wavelength. Built where gemmi's
// CIF reader is found (CELLAN_HAVE_CIF).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cellan/cell_input.hpp"

namespace cellan {

// One data block's cell, or why it has none that can run (a missing or
// unreadable parameter, naming the file, the block and the tag).
struct CifCell {
  std::string block;
  std::optional<CellSource> source;
  std::string error;  // when `source` is empty
  std::vector<std::string> notes;  // how the lattice letter and the wavelength were found
};

// With `blockName` "", every block that has at least one cell tag, in the
// file's order; otherwise the block of that name (case as CIF has it:
// ignored). A file that is not CIF, a named block that is absent, or a
// file without any cell is a CellInputError.
std::vector<CifCell> readCifCells(std::string_view bytes, const std::string& fileName, const std::string& blockName);

// The lattice centring of a list of symmetry operations ("x,y,z",
// "x+1/2,y+1/2,z", ...): the pure translations among them. Null when they
// are not one of the Bravais centrings.
std::optional<CentringLetter> centringOfOperations(const std::vector<std::string>& operations);

}  // namespace cellan
