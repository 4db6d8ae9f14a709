// The small value types of the workspace.
#pragma once

#include <array>
#include <cstdint>

namespace cellan {

// One digit of the deck each. 0 means "perform the phase"; 8, 5 and 1 in
// skipNiggli and 8 in skipBuergerTest are run states set by the driver.
struct RunOptions {
  std::int32_t skipReflectionList = 0;
  std::int32_t skipUserMatrix = 0;
  std::int32_t skipMatrixTest = 0;
  std::int32_t skipNiggli = 0;
  std::int32_t skipBuergerTest = 0;
  std::int32_t matrixRange = 0;
};

// Angles hold degrees or radians depending on the point of the run.
struct UnitCell {
  float a = 0, b = 0, c = 0;
  float alpha = 0, beta = 0, gamma = 0;
};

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

enum CentringType : std::int32_t { kPrimitive = 1, kCCentred = 2, kBodyCentred = 3, kFaceCentred = 4 };

struct Reflection {
  std::int32_t h = 0, k = 0, l = 0;
  float q = 0;      // 1/d^2
  float d = 0;      // angstrom
  float theta = 0;  // degrees
};

inline constexpr int kReflectionCapacity = 2000;
using ReflectionTable = std::array<Reflection, kReflectionCapacity>;

//    a.a  b.b  c.c  2b.c  2a.c  2a.b
struct NiggliForm {
  float A = 0, B = 0, C = 0, xi = 0, eta = 0, zeta = 0;
};

// The transformed cell: lengths, the cosines of its angles and the angles in degrees.
struct TransformedCell {
  float a = 0, b = 0, c = 0;
  float cosAlpha = 0, cosBeta = 0, cosGamma = 0;
  float alpha = 0, beta = 0, gamma = 0;
};

struct CellComparison {
  std::array<float, 6> differences{};
  std::int32_t matchCount = 0;
  std::int32_t axisScore = 0;
  float deviation = 0;
};

}  // namespace cellan
