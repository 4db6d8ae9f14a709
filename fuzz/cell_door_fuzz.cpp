// Fuzz target for the cell doors: the input is a CIF (first byte 'C') or
// the text of --cell or of a --cells line (any other first byte). Every
// input must end in cells or in a CellInputError; every cell that becomes
// a deck gives 23 lines that read back through the deck reader to the
// cell's stored floats, and a run of that deck ends with status 0 or 1.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cellan/analyse.hpp"
#include "cellan/cell_input.hpp"
#include "cellan/deck.hpp"
#include "cellan/files.hpp"
#include "fuzz_support.hpp"
#if CELLAN_HAVE_CIF
#include "cellan/cif_cell.hpp"
#endif

using namespace cellan;

namespace {

void runCell(const CellSource& source) {
  BuiltDeck built;
  try {
    built = buildDeck(source);
  } catch (const CellInputError&) {
    return;
  }
  CELLAN_FUZZ_CHECK(std::count(built.deck.begin(), built.deck.end(), '\n') == 23, built.deck);
  DeckFile deck;
  ReportFile report;
  std::string reportBytes;
  deck.connect("cell.deck", std::make_unique<DeckBytes>(built.deck));
  report.connect("cell.report", std::make_unique<ReportBytes>(reportBytes));
  const DeckHead head = readInputDeck(deck, report);
  CELLAN_FUZZ_CHECK(std::memcmp(&head.cell, &built.head.cell, sizeof head.cell) == 0, built.deck);
  CELLAN_FUZZ_CHECK(std::memcmp(&head.errors, &built.head.errors, sizeof head.errors) == 0, built.deck);
  // A run of a cell with a long axis can be long; those are left out.
  const float longest = std::max({head.cell.a, head.cell.b, head.cell.c});
  if (!(longest < 200)) return;
  CellSource quick = source;
  quick.reflectionList = false;
  quick.range = std::min<std::int32_t>(source.range, 1);
  RunInput input;
  try {
    input.deck = buildDeck(quick).deck;
  } catch (const CellInputError&) {
    return;
  }
  input.deckName = "cell.deck";
  input.reportName = "cell.report";
  const RunResult r = analyse(input);
  CELLAN_FUZZ_CHECK(r.exitStatus == 0 || r.exitStatus == 1, r.diagnostic);
  CELLAN_FUZZ_CHECK((r.exitStatus == 1) == !r.diagnostic.empty(), r.diagnostic);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] == 'C') {
#if CELLAN_HAVE_CIF
    std::vector<CifCell> cells;
    try {
      cells = readCifCells(text, "fuzz.cif", "");
    } catch (const CellInputError&) {
      return 0;
    }
    for (const CifCell& cell : cells) {
      CELLAN_FUZZ_CHECK(cell.source.has_value() == cell.error.empty(), cell.error);
      if (cell.source) runCell(*cell.source);
    }
#endif
    return 0;
  }
  try {
    runCell(readCellText(text, "--cell"));
  } catch (const CellInputError&) {
  }
  return 0;
}
