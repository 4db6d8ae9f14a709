// The integer matrices of determinant +1 with entries -N..N, generated in
// the order of the odometer whose digits, fastest first, are M(1,1), M(1,2),
// M(1,3), M(2,1), ... M(3,3), without visiting the other (2N+1)^9 - k
// combinations.
//
// A row is named by its index in the box of rows: index (m1 + N) +
// (m2 + N) w + (m3 + N) w^2 with w = 2N + 1, so that the odometer order of
// the matrices is the order of (row 3, row 2, row 1) by index. The
// determinant is row1 . (row2 x row3), so for fixed rows 2 and 3 the first
// rows that give +1 are the solutions of one linear equation in the
// cofactors; they are found in odometer order by solving for M(1,1).
#pragma once

#include <array>
#include <cstdlib>
#include <numeric>
#include <utility>
#include <vector>

#include "cellan/types.hpp"

namespace cellan::detail {

using IntRow = std::array<int, 3>;

inline IntRow cross(const IntRow& u, const IntRow& v) {
  return {u[1] * v[2] - v[1] * u[2], u[2] * v[0] - v[2] * u[0], u[0] * v[1] - v[0] * u[1]};
}

// Entries without a common factor. A row with one (the zero row included)
// divides the determinant of every matrix it stands in; so does the cross
// product of two rows, whose scalar product with the third row is the
// determinant up to sign.
inline bool isPrimitive(const IntRow& v) { return std::gcd(std::gcd(v[0], v[1]), v[2]) == 1; }

class RowBox {
 public:
  explicit RowBox(int range) : n_(range), width_(2 * range + 1), entries_(static_cast<size_t>(size())) {
    for (int r = 0; r < size(); ++r)
      entries_[static_cast<size_t>(r)] = {r % width_ - n_, r / width_ % width_ - n_, r / (width_ * width_) - n_};
  }
  RowBox(const RowBox&) = delete;
  RowBox& operator=(const RowBox&) = delete;

  int range() const { return n_; }
  int size() const { return width_ * width_ * width_; }
  const IntRow& entries(int index) const { return entries_[static_cast<size_t>(index)]; }
  int index(const IntRow& m) const { return (m[0] + n_) + (m[1] + n_) * width_ + (m[2] + n_) * width_ * width_; }

  Matrix3 matrix(int r1, int r2, int r3) const {
    const IntRow* rows[3] = {&entries(r1), &entries(r2), &entries(r3)};
    Matrix3 trial;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) trial.m[i][j] = static_cast<float>((*rows[i])[static_cast<size_t>(j)]);
    return trial;
  }

 private:
  int n_, width_;
  std::vector<IntRow> entries_;
};

// The first rows r1 with r1 . cofactors = 1, in odometer order: M(1,3)
// slowest, then M(1,2), then M(1,1).
template <typename Visit>
void forEachCompletingRow(const RowBox& box, const IntRow& cofactors, Visit visit) {
  const int n = box.range();
  const IntRow& c = cofactors;
  for (int m13 = -n; m13 <= n; ++m13) {
    for (int m12 = -n; m12 <= n; ++m12) {
      const int rest = 1 - m12 * c[1] - m13 * c[2];  // what M(1,1) c1 must give
      if (c[0] == 0) {
        if (rest != 0) continue;
        for (int m11 = -n; m11 <= n; ++m11) visit(box.index({m11, m12, m13}));
      } else if (rest % c[0] == 0) {
        const int m11 = rest / c[0];
        if (m11 >= -n && m11 <= n) visit(box.index({m11, m12, m13}));
      }
    }
  }
}

// Every matrix of determinant +1 in the box, as visit(row 1, row 2, row 3),
// in odometer order.
template <typename Visit>
void forEachDeterminantOne(const RowBox& box, Visit visit) {
  for (int r3 = 0; r3 < box.size(); ++r3)
    for (int r2 = 0; r2 < box.size(); ++r2)
      forEachCompletingRow(box, cross(box.entries(r2), box.entries(r3)), [&](int r1) { visit(r1, r2, r3); });
}

// The sorted magnitudes of a vector with entries up to `largest` in size,
// as one index: the box is symmetric under sign changes and permutations of
// the columns, so a count over it depends on nothing else.
class MagnitudeIndex {
 public:
  explicit MagnitudeIndex(int largest) : span_(largest + 1) {}
  int size() const { return span_ * span_ * span_; }
  int of(const IntRow& v) const {
    int x = std::abs(v[0]), y = std::abs(v[1]), z = std::abs(v[2]);
    if (x > y) std::swap(x, y);
    if (y > z) std::swap(y, z);
    if (x > y) std::swap(x, y);
    return (x * span_ + y) * span_ + z;
  }

 private:
  int span_;
};

// isPrimitive for the rows of the box and their cross products, looked up
// by sorted magnitudes (entries up to 2N^2 in size).
class PrimitiveVectors {
 public:
  explicit PrimitiveVectors(const RowBox& box)
      : index_(2 * box.range() * box.range()), table_(static_cast<size_t>(index_.size())) {
    const int largest = 2 * box.range() * box.range();
    for (int x = 0; x <= largest; ++x)
      for (int y = x; y <= largest; ++y)
        for (int z = y; z <= largest; ++z) table_[static_cast<size_t>(index_.of({x, y, z}))] = isPrimitive({x, y, z});
  }
  bool operator()(const IntRow& v) const { return table_[static_cast<size_t>(index_.of(v))]; }

 private:
  MagnitudeIndex index_;
  std::vector<bool> table_;
};

}  // namespace cellan::detail
