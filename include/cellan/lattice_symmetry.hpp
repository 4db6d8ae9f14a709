// Lattice symmetry tests: the integer matrices of determinant +1 with
// entries -N..N applied to a reference cell, and the comparison of each
// transformed cell with it within the errors, in matrix multiplicity mode
// or in Buerger mode.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "cellan/geometry.hpp"

namespace cellan {

class ReportFile;

// Multiplicity: the matrices that reproduce all six parameters, their count
// and their mean cell. Buerger: the matrices that keep the three lengths and
// give three angles on one side of 90 degrees minus their errors.
enum class ComparisonMode { Multiplicity, Buerger };

// One transformed cell against the reference cell.
struct CellComparison {
  std::array<float, 6> differences{};  // |reference - transformed|, a b c alpha beta gamma
  std::int32_t matchCount = 0;         // parameters within their errors
  bool lengthsKept = false;            // a, b and c within their errors
  bool anglesOnOneSide = false;        // all three angles above, or all below, 90 minus their errors
  float deviation = 0;                 // sum of |angle - 90| in degrees
};

CellComparison compareCells(const CellMetric& reference, const TransformedCell& transformed, const CellErrors& errors);

inline bool leavesCellUnchanged(const CellComparison& c) { return c.matchCount == 6; }
inline bool leavesAxesUnchanged(const CellComparison& c) { return c.lengthsKept && c.anglesOnOneSide; }

// What an enumeration counted. The sums are those of the matching cells, in
// the order a b c alpha beta gamma.
// A matrix that left the cell (multiplicity mode) or the axes (Buerger
// mode) unchanged, with the cell it gave and that cell's deviation from a
// rectangular one.
struct MatchedMatrix {
  Matrix3 matrix;
  TransformedCell cell;
  float deviation = 0;
};

// Whether an enumeration keeps the matrices it matched: only the JSON
// summary reads them, and a run without one spares the pages they take.
enum class MatchList { Kept, NotKept };

struct SymmetryTally {
  std::int32_t matricesTested = 0;
  std::int32_t cellPreservingCount = 0;
  std::int32_t axisPreservingCount = 0;
  std::array<float, 6> meanCellSums{};
  MatchList matchList = MatchList::Kept;
  std::vector<MatchedMatrix> matches;  // in the order they were printed; empty unless kept
};

// The reference of an enumeration: the cell with its cosines and the six
// errors of the deck.
struct SymmetryReference {
  CellMetric metric;
  CellErrors errors;
};

// One matrix of determinant +1: transforms the cell, compares it, writes
// the block of a matching matrix and counts it.
void compareTransformedCell(ReportFile& report, const SymmetryReference& reference, const Matrix3& trial,
                            ComparisonMode mode, SymmetryTally& tally);

// Every matrix with entries -range..range, then the summary of the mode.
// Range 0 tests nothing; its summary's mean of no cells is 0/0.
struct SymmetryResult {
  SymmetryTally tally;
  std::array<float, 6> meanCell{};  // multiplicity mode only
};
// With MatchList::NotKept the tally's `matches` stays empty; the report and
// the counts are the same.
SymmetryResult enumerateMatrices(ReportFile& report, const SymmetryReference& reference, std::int32_t range,
                                 ComparisonMode mode, MatchList matches = MatchList::Kept);

// The enumeration would take too long on this cell: a range above 2, or an
// angle above 140 or below 30 degrees, whose symmetry matrices need large
// entries. The test then runs on the reduced cell with range 1.
bool matrixTestIsDeferred(std::int32_t range, const UnitCell& cell);

inline constexpr std::int32_t kReducedCellRange = 1;

// The section heading; then, for a deferred test, the notice that the
// reduced cell comes first.
void writeMatrixTestHeading(ReportFile& report);
void writeDeferralNotice(ReportFile& report);

}  // namespace cellan
