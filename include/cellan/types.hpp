// The small value types that several concepts share: a cell, its errors,
// the two kinds of 3x3 matrix and the centring codes.
#pragma once

#include <array>
#include <cstdint>

namespace cellan {

// a, b, c in angstrom; alpha, beta, gamma in degrees, always. Radians and
// cosines are derived values (geometry.hpp), never kept in a cell.
struct UnitCell {
  float a = 0, b = 0, c = 0;
  float alpha = 0, beta = 0, gamma = 0;
};

// The experimental errors of the six parameters, angstrom and degrees, as
// the deck gives them: the tolerances of every cell comparison.
struct CellErrors {
  float a = 0, b = 0, c = 0;
  float alpha = 0, beta = 0, gamma = 0;
};

// Row i is new axis i = m[i][0]*a + m[i][1]*b + m[i][2]*c.
struct Matrix3 {
  std::array<std::array<float, 3>, 3> m{};
};

struct IntMatrix3 {
  std::array<std::array<std::int32_t, 3>, 3> m{};
};

// The deck's centring codes; any other value is kept as read.
enum CentringType : std::int32_t { kPrimitive = 1, kCCentred = 2, kBodyCentred = 3, kFaceCentred = 4 };

}  // namespace cellan
