// Many cells in one process: each one's deck run through the library call
// on a pool of threads, one JSON line each on standard output, in the
// order of the input.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cellan/cell_input.hpp"
#include "cellan/console.hpp"

namespace cellan {

// What the command line sets for every cell (--wavelength, --dmin,
// --limits, --range), over what a cell's own input says.
struct CellOverrides {
  std::optional<float> wavelength, dMin;
  std::optional<std::array<std::int32_t, 3>> limits;
  std::optional<std::int32_t> range;
  void apply(CellSource& source) const;
};

// One cell of a batch: where it came from, and the cell or why there is none.
struct BatchItem {
  std::string file;
  std::string block;  // "" for a --cells line
  long line = 0;      // 0 for a CIF block
  std::string text;   // a --cells line, read by the worker
  std::optional<CellSource> source;
  std::string error;
  std::vector<std::string> notes;
};

// What the line of a cell that became a deck holds.
enum class BatchLines {
  Summaries,  // the JSON summary of the deck's run
  Lattices,   // the deck's lattice alone (--lattice), without a run
};

// The JSON line of one cell: {"input": {...}, "inputNotes": [...],
// "summary": {...}} for a run (a failing run included), or {"input": {...},
// "inputNotes": [...], "lattice": {...} or null} with BatchLines::Lattices;
// {"input": {...}, "error": "..."} for a cell that could not be made into a
// deck. `failed` tells which need a non-zero exit status: an error record,
// or a run that failed.
std::string batchLine(BatchItem& item, const CellOverrides& overrides, BatchLines lines, bool& failed);

// Runs every item on `threads` threads (0: one a core) and writes the lines
// to `out` in the input's order; a progress bar on `progress` when it is
// given. Returns the exit status: 1 when any cell failed.
int runBatch(std::vector<BatchItem>& items, const CellOverrides& overrides, BatchLines lines, unsigned threads,
             TextSink& out, TextSink* progress);

}  // namespace cellan
