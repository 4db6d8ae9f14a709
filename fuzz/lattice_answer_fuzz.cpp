// Fuzz target for the lattice of a cell given as numbers (latticeOfCell,
// behind the Python module's lattice() and lattice_many()): the input is a
// byte whose value modulo 6 is the centring code (0 and 5 are none of the
// four, and are refused), then the cell and its errors as twelve doubles,
// little-endian, the bytes missing at the end taken as zeros. Every input
// must end in an answer or in the text of its refusal; the answer without
// its candidates must be the answer with them, field by field and bit for
// bit; and the answer is the first of the candidates within the errors.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "cellan/lattice_answer.hpp"
#include "fuzz_support.hpp"

using namespace cellan;

namespace {

bool sameBits(const CellParameters& x, const CellParameters& y) { return std::memcmp(&x, &y, sizeof x) == 0; }
bool sameAxes(const AxesMatrix& x, const AxesMatrix& y) {
  return x.numerator == y.numerator && x.denominator == y.denominator;
}

std::string shown(const CellParameters& cell, const CellParameters& errors, int code) {
  std::string text = "centring code " + std::to_string(code) + ", cell";
  for (const double x : cell) text += " " + std::to_string(x);
  text += ", errors";
  for (const double x : errors) text += " " + std::to_string(x);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int code = data[0] % 6;
  std::uint8_t numbers[12 * sizeof(double)] = {};
  std::memcpy(numbers, data + 1, std::min(size - 1, sizeof numbers));
  CellParameters cell, errors;
  std::memcpy(cell.data(), numbers, sizeof cell);
  std::memcpy(errors.data(), numbers + sizeof cell, sizeof errors);

  const LatticeAnswer listed = latticeOfCell(cell, errors, code);
  const LatticeAnswer alone = latticeOfCell(cell, errors, code, CandidateList::Omitted);
  CELLAN_FUZZ_CHECK(listed.error == alone.error, shown(cell, errors, code));
  if (!listed.error.empty()) {
    CELLAN_FUZZ_CHECK(listed.typeCode == -1 && !listed.candidates && !listed.symmetrisedCell, shown(cell, errors, code));
    return 0;
  }
  CELLAN_FUZZ_CHECK(listed.typeCode >= 0 && listed.typeCode < static_cast<int>(bravaisTypeSymbols().size()), shown(cell, errors, code));
  CELLAN_FUZZ_CHECK(listed.bravaisType == bravaisTypeSymbols()[static_cast<std::size_t>(listed.typeCode)], shown(cell, errors, code));
  CELLAN_FUZZ_CHECK(alone.typeCode == listed.typeCode && alone.familyCode == listed.familyCode &&
                        alone.rotationCount == listed.rotationCount,
                    shown(cell, errors, code));
  CELLAN_FUZZ_CHECK(sameBits(alone.conventionalCell, listed.conventionalCell), shown(cell, errors, code));
  CELLAN_FUZZ_CHECK(sameBits(alone.niggliCell, listed.niggliCell), shown(cell, errors, code));
  CELLAN_FUZZ_CHECK(alone.symmetrisedCell && listed.symmetrisedCell &&
                        sameBits(*alone.symmetrisedCell, *listed.symmetrisedCell),
                    shown(cell, errors, code));
  CELLAN_FUZZ_CHECK(sameAxes(alone.conventionalFromInput, listed.conventionalFromInput), shown(cell, errors, code));
  CELLAN_FUZZ_CHECK(sameAxes(alone.niggliFromInput, listed.niggliFromInput), shown(cell, errors, code));
  CELLAN_FUZZ_CHECK(!alone.candidates && listed.candidates, shown(cell, errors, code));
  const auto first = std::find_if(listed.candidates->begin(), listed.candidates->end(),
                                  [](const LatticeNeighbour& n) { return n.withinErrors; });
  CELLAN_FUZZ_CHECK(first != listed.candidates->end() && first->typeCode == listed.typeCode &&
                        sameBits(first->symmetrisedCell, *listed.symmetrisedCell) &&
                        sameAxes(first->conventionalFromInput, listed.conventionalFromInput),
                    shown(cell, errors, code));
  return 0;
}
