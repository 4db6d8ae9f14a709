// Cell reduction: the primitive cell of a centred lattice and its Niggli
// reduction after Krivy & Gruber (1976), Acta Cryst. A32, 297-298, with
// exact comparisons. The reduced cell it returns is the reference cell of
// every later section of a run.
#pragma once

#include <cstdint>
#include <optional>

#include "cellan/geometry.hpp"

namespace cellan {

class ReportFile;

// The fixed matrix that takes a centred cell to a primitive one; none for a
// code outside 1 to 4.
std::optional<Matrix3> primitiveMatrixFor(std::int32_t centring);

// The primitive cell section; returns the cell the reduction starts from:
// the primitive cell, or the input cell itself when there is no matrix.
UnitCell makePrimitiveCell(ReportFile& report, const CellMetric& input, std::int32_t centring);

//    a.a  b.b  c.c  2b.c  2a.c  2a.b
struct NiggliForm {
  float A = 0, B = 0, C = 0, xi = 0, eta = 0, zeta = 0;
};

// The form of a cell, from its stored radians.
NiggliForm formOf(const UnitCell& cell);

// A reduction that has not ended after this many steps stops: nearly flat
// cells can cycle on the exact comparisons.
inline constexpr std::int32_t kNiggliStepLimit = 80;

enum class ReductionEnd { Reduced, ClosedLoop };

struct ExactNiggliReduction {
  NiggliForm form;
  ReductionEnd end = ReductionEnd::Reduced;
  std::int32_t steps = 0;  // steps that acted
};

// Krivy & Gruber steps 1 to 8 on `start`, until no step acts or the step
// limit is passed.
ExactNiggliReduction reduceForm(NiggliForm start);

struct ReducedCell {
  ExactNiggliReduction reduction;
  UnitCell cell;       // the printed Niggli cell
  CellMetric metric;   // the cell with its cosines, for the later sections
  float volume = 0;
};

// The reduction section; returns the reduced cell.
ReducedCell reduceToNiggli(ReportFile& report, const UnitCell& primitive);

}  // namespace cellan
