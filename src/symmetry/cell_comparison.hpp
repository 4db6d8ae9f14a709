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
  const Wide difference = std::fabs(widen(reference) - widen(transformed));
  if (parameter == 0) return widen(error) >= widen(store(difference));
  return widen(error) >= difference;
}

// Steps after the transformation: differences, scores, deviation, and the
// block and counts of a matching matrix.
void judgeTransformedCell(Run& run);

}  // namespace cellan::detail
