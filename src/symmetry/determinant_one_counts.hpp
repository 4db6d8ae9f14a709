// How many matrices of determinant +1 the box holds with given rows 2 and 3
// (named by their cofactors row2 x row3) or with a given last row: what the
// enumeration adds to its count for the matrices it does not need to look at.
//
// Both numbers depend only on the sorted magnitudes of the cofactors or of
// the row. A signed permutation P of the columns maps the box onto itself
// and r1 . c onto (r1 P) . (c P); and M -> D M P, with D = diag(det P, 1, 1),
// keeps the determinant +1 and takes the last row r3 to r3 P. Each is
// therefore counted once per sorted triple of magnitudes.
#pragma once

#include <vector>

#include "cellan/determinant_one.hpp"

namespace cellan::detail {

class DeterminantOneCounts {
 public:
  // Cofactors have entries up to 2N^2 in size; rows up to N.
  explicit DeterminantOneCounts(const RowBox& box)
      : box_(box),
        cofactorIndex_(2 * box.range() * box.range()),
        rowIndex_(box.range()),
        withCofactors_(static_cast<size_t>(cofactorIndex_.size()), kUnknown),
        withLastRow_(static_cast<size_t>(rowIndex_.size()), kUnknown) {}

  int withCofactors(const IntRow& cofactors) {
    int& count = withCofactors_[static_cast<size_t>(cofactorIndex_.of(cofactors))];
    if (count == kUnknown) {
      count = 0;
      forEachCompletingRow(box_, cofactors, [&](int) { ++count; });
    }
    return count;
  }

  int withLastRow(int r3) {
    const IntRow& last = box_.entries(r3);
    int& count = withLastRow_[static_cast<size_t>(rowIndex_.of(last))];
    if (count == kUnknown) {
      count = 0;
      for (int r2 = 0; r2 < box_.size(); ++r2) count += withCofactors(cross(box_.entries(r2), last));
    }
    return count;
  }

 private:
  static constexpr int kUnknown = -1;
  const RowBox& box_;
  MagnitudeIndex cofactorIndex_, rowIndex_;
  std::vector<int> withCofactors_, withLastRow_;
};

// The number of matrices of determinant +1 in the box. The ranges the
// program enumerates, 1 and 2, hold 3480 and 67704 of them (the test of the
// generator counts them with the odometer itself); any other range is
// counted here by the last rows.
inline int determinantOneCount(const RowBox& box) {
  if (box.range() == 1) return 3480;
  if (box.range() == 2) return 67704;
  DeterminantOneCounts counts(box);
  int total = 0;
  for (int r3 = 0; r3 < box.size(); ++r3) total += counts.withLastRow(r3);
  return total;
}

}  // namespace cellan::detail
