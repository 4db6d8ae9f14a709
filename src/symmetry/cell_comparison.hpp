// The comparison rule shared by the per-matrix operation and the
// enumeration's shortcut.
#pragma once

#include "cellan/lattice_symmetry.hpp"
#include "cellan/numeric.hpp"

namespace cellan::detail {

// A parameter is within its error when the error is at least the
// difference. The difference of a is compared as stored; the others as
// formed, before rounding.
inline Wide parameterDifference(float reference, float transformed) {
  return fabs(widen(reference) - widen(transformed));
}
inline bool errorCovers(int parameter, Wide difference, float error) {
  if (parameter == 0) return widen(error) >= widen(store(difference));
  return widen(error) >= difference;
}
inline bool withinError(int parameter, float reference, float transformed, float error) {
  return errorCovers(parameter, parameterDifference(reference, transformed), error);
}

// Compares the cell of `trial` with the reference, writes the block of a
// matching matrix and counts it.
void judgeTransformedCell(ReportFile& report, const SymmetryReference& reference, const Matrix3& trial,
                          const TransformedCell& transformed, ComparisonMode mode, SymmetryTally& tally);

}  // namespace cellan::detail
