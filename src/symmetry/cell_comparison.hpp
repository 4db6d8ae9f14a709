// The comparison of one transformed cell with the reference cell, shared by
// the per-matrix operation and the enumeration's shortcut.
#pragma once

#include <cmath>

#include "cellan/numeric.hpp"
#include "cellan/run.hpp"

namespace cellan::detail {

// A parameter is within its error when the error is at least the
// difference. The difference of a is compared as stored; the others as
// formed, before rounding.
inline bool withinError(int parameter, float reference, float transformed, float error) {
  const Wide difference = fabs(widen(reference) - widen(transformed));
  if (parameter == 0) return widen(error) >= widen(store(difference));
  return widen(error) >= difference;
}

// The differences, the two scores and the deviation of `transformedCell`
// against the reference cell, into `comparison`; writes no record.
void scoreTransformedCell(RunState& s);

// Scores the transformed cell, then writes the block of a matrix that leaves
// the cell (multiplicity mode) or the axes (Buerger mode) unchanged and
// counts it.
void judgeTransformedCell(Run& run);

}  // namespace cellan::detail
