// The summary of a run: every value the run computed, as the stored floats,
// for the JSON file that scripts read instead of the report's columns.
// The driver fills it as the phases return; nothing in it steers the run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cellan/deck.hpp"
#include "cellan/geometry.hpp"
#include "cellan/lattice/bravais.hpp"
#include "cellan/lattice_symmetry.hpp"
#include "cellan/reduction.hpp"
#include "cellan/reflections.hpp"

namespace cellan {

struct MatrixTestSummary {
  bool deferred = false;  // run on the reduced cell with range 1
  std::int32_t range = 0;
  ComparisonMode mode = ComparisonMode::Multiplicity;
  std::optional<SymmetryResult> result;  // none while the deferred test waits, or when it failed
};

struct PrimitiveSummary {
  std::optional<Matrix3> matrix;  // none for a centring code outside 1 to 4
  UnitCell cell;                  // the cell the reduction starts from
};

enum class RunEnd { Normal, Rejected, Failure };

struct FailureSummary {
  std::string kind;      // "OPEN", "READ", "WRITE", or the arithmetic failure's kind
  std::string function;  // the elementary function, where there is one
  std::string phase;
  std::string message;   // the diagnostic's text after its first line
};

struct RunSummary {
  std::vector<std::string> deckLines;
  std::optional<DeckHead> head;
  std::optional<DeckTail> tail;
  std::optional<CellGeometry> geometry;
  std::optional<ReflectionList> reflections;  // as listed
  std::optional<TransformedCell> userMatrixCell;
  std::optional<MatrixTestSummary> matrixTest;
  std::optional<PrimitiveSummary> primitive;
  std::optional<ReducedCell> niggli;
  std::optional<SymmetryResult> buerger;
  // The Bravais lattice of the deck's cell and centring within its errors,
  // in double precision (lattice/); a code outside 1 to 4 counts as P.
  std::optional<lattice::BravaisLattice> lattice;
  std::vector<std::string> notes;
  RunEnd end = RunEnd::Normal;
  std::optional<FailureSummary> failure;
};

// The lattice of a summary's deck, when its cell was read and accepted;
// `count` as for bravaisLatticeOf (NotFormed where no note will be written).
std::optional<lattice::BravaisLattice> latticeOfDeck(const DeckHead& head, const DeckTail& tail,
                                                     lattice::MatchCount count = lattice::MatchCount::Formed);

// How the JSON document is laid out. Pretty: a member or element a line,
// indented by two blanks a level, a blank after each colon and each comma
// of a row, a line end after the document (the --json file). Compact: the
// same text without those blanks and line ends, on one line (the batch's).
enum class JsonLayout { Pretty, Compact };

// The summary as a JSON document.
std::string summaryJson(const RunSummary& summary, JsonLayout layout = JsonLayout::Pretty);

// The value of the summary's `lattice` member alone, as the summary writes
// it: the lattice's object, or null when there is none.
std::string latticeJson(const std::optional<lattice::BravaisLattice>& lattice, JsonLayout layout = JsonLayout::Pretty);

}  // namespace cellan
