// The cell (a, b, c in the cell's unit, angles in degrees) whose axes are the
// rows of a matrix in the basis of a given cell, in double precision: a
// reference for the program's single-precision transformations.
#pragma once

#include <array>
#include <cmath>

namespace cellan::testing {

// Rows: anything indexed rows[i][j] with entries convertible to double
// (float[3][3], std::array<std::array<int, 3>, 3>, ...).
template <class Rows>
std::array<double, 6> cellOfRows(const std::array<double, 6>& cell, const Rows& rows) {
  constexpr double kRad = 3.14159265358979323846 / 180.0;
  const double len[3] = {cell[0], cell[1], cell[2]};
  const double cosine[3] = {std::cos(cell[3] * kRad), std::cos(cell[4] * kRad), std::cos(cell[5] * kRad)};
  double g[3][3];
  for (int i = 0; i < 3; ++i) g[i][i] = len[i] * len[i];
  g[1][2] = g[2][1] = len[1] * len[2] * cosine[0];
  g[0][2] = g[2][0] = len[0] * len[2] * cosine[1];
  g[0][1] = g[1][0] = len[0] * len[1] * cosine[2];
  auto dot = [&](int i, int j) {
    double sum = 0;
    for (int p = 0; p < 3; ++p)
      for (int q = 0; q < 3; ++q) sum += static_cast<double>(rows[i][p]) * g[p][q] * static_cast<double>(rows[j][q]);
    return sum;
  };
  const double a = std::sqrt(dot(0, 0)), b = std::sqrt(dot(1, 1)), c = std::sqrt(dot(2, 2));
  return {a, b, c, std::acos(dot(1, 2) / (b * c)) / kRad, std::acos(dot(0, 2) / (a * c)) / kRad,
          std::acos(dot(0, 1) / (a * b)) / kRad};
}

}  // namespace cellan::testing
