// The small value types that several concepts share: a cell, its errors,
// the two kinds of 3x3 matrix, the centrings and their primitive axes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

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

// The four centrings a deck can name, by its codes 1 to 4; the one type of
// both the report's arithmetic and the lattice in double precision. A code
// outside 1 to 4 is kept as read in the deck's values and is no Centring.
enum class Centring : std::int32_t { P = 1, C = 2, I = 3, F = 4 };

constexpr std::int32_t codeOf(Centring centring) { return static_cast<std::int32_t>(centring); }

// The centring of a deck code; none for a code outside 1 to 4.
constexpr std::optional<Centring> centringOfCode(std::int32_t code) {
  if (code < codeOf(Centring::P) || code > codeOf(Centring::F)) return std::nullopt;
  return static_cast<Centring>(code);
}

// The deck's codes of the four centrings.
inline constexpr std::int32_t kPrimitive = codeOf(Centring::P);
inline constexpr std::int32_t kCCentred = codeOf(Centring::C);
inline constexpr std::int32_t kBodyCentred = codeOf(Centring::I);
inline constexpr std::int32_t kFaceCentred = codeOf(Centring::F);

// The axes of a primitive cell of each centred lattice, row i the new axis
// i in the centred axes, times 2 so that every entry is an integer (the
// halves of the centring translations): P a, b, c; C (a + b)/2, b, c;
// I a, b, (a + b + c)/2; F (a + b)/2, (b + c)/2, (a - b)/2. The one table
// of them: the report's primitive cell and the lattice's both take it.
using IntRows = std::array<std::array<std::int32_t, 3>, 3>;
constexpr IntRows twicePrimitiveAxes(Centring centring) {
  switch (centring) {
    case Centring::C:
      return {{{1, 1, 0}, {0, 2, 0}, {0, 0, 2}}};
    case Centring::I:
      return {{{2, 0, 0}, {0, 2, 0}, {1, 1, 1}}};
    case Centring::F:
      return {{{1, 1, 0}, {0, 1, 1}, {1, -1, 0}}};
    case Centring::P:
      break;
  }
  return {{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}};
}

}  // namespace cellan
