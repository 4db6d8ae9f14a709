// Changes of basis of a lattice. Row i of a matrix gives new axis
// i = M(i,1)*a + M(i,2)*b + M(i,3)*c, the convention of the deck's user
// matrix; the product P*Q is "first Q, then P in Q's new axes".
#pragma once

#include "cellan/types.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <type_traits>

#include "cellan/lattice/cell.hpp"

namespace cellan::lattice {

struct IntMatrix {
  std::array<std::array<int, 3>, 3> m{};

  static IntMatrix identity() { return {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}}; }
  friend bool operator==(const IntMatrix&, const IntMatrix&) = default;
};

// Inline: the group tables of the lattice form hundreds of these a cell.
inline IntMatrix operator*(const IntMatrix& p, const IntMatrix& q) {
  IntMatrix out;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      int sum = 0;
      for (int k = 0; k < 3; ++k) sum += p.m[i][k] * q.m[k][j];
      out.m[i][j] = sum;
    }
  return out;
}
int determinant(const IntMatrix& matrix);

// Where an entry of a change of basis would leave int: the reduction of a
// cell so nearly flat, or so long beside its short axes, that its matrices
// take entries in the millions. The Python module's numbers can give such
// cells (the lattice fuzzer found one with an entry of 222,271 in its
// Niggli matrix, on lengths of 5, 80 and 5 and angles 40, 40, 80 a
// ten-billionth of a degree from flat). The rational products and inverses
// below throw it, and bravaisLatticeOf answers such a cell with no lattice,
// the answer of a cell that does not reduce.
class EntryOverflow : public std::overflow_error {
 public:
  EntryOverflow() : std::overflow_error("a change of basis with an entry beyond the integers' range") {}
};

// `x` as an int, or EntryOverflow. The int's range is taken as symmetric,
// -(2^31 - 1) to 2^31 - 1, so that a matrix can be negated
// (inverseOverDeterminant's positive denominator, lowestTerms).
int narrowed(long long x);

// Fixed storage of N values, each written before it is read, without the
// zeros that the values' own initialisers (IntMatrix's, TolerantG6's)
// would first write to every slot: the group tables of a cell are formed
// afresh for each cell.
template <typename T, std::size_t N>
class UnsetArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  UnsetArray() {}
  T& operator[](std::size_t i) { return values_[i]; }
  const T& operator[](std::size_t i) const { return values_[i]; }
  T* data() { return values_; }
  const T* data() const { return values_; }

 private:
  union {
    T values_[N];
  };
};

// Entries numerator(i,j) / denominator. Kept in lowest terms with a
// positive denominator, so that equal matrices compare equal; the
// centrings need denominators 2 (C, I, F) and 3 (R on hexagonal axes).
struct RationalMatrix {
  std::array<std::array<int, 3>, 3> numerator{};
  int denominator = 1;

  friend bool operator==(const RationalMatrix&, const RationalMatrix&) = default;
};

RationalMatrix rationalOf(const IntMatrix& matrix);
RationalMatrix lowestTerms(RationalMatrix matrix);
// Throws EntryOverflow where an entry or the denominator leaves int.
RationalMatrix operator*(const RationalMatrix& p, const RationalMatrix& q);
// The inverse of an invertible matrix, in lowest terms.
RationalMatrix inverse(const RationalMatrix& matrix);
// The same as d adj(N) / det(N) for the matrix N / d, not brought to
// lowest terms, the denominator made positive: what transformed() needs of
// an inverse, since it reads each entry as the correctly rounded quotient
// of its numerator by its denominator, a value of the fraction alone (and
// over 1 as the numerator, which that quotient is too). Throws
// EntryOverflow where an entry leaves int.
RationalMatrix inverseOverDeterminant(const RationalMatrix& matrix);

struct Fraction {
  long numerator = 0;
  long denominator = 1;
  friend bool operator==(const Fraction&, const Fraction&) = default;
};
Fraction determinant(const RationalMatrix& matrix);  // in lowest terms

// Entry (i, j) as a double.
double entry(const RationalMatrix& matrix, int i, int j);

// The metric of the new axes, G' = M G M^T.
TolerantG6 transformed(const TolerantG6& form, const IntMatrix& matrix);
TolerantG6 transformed(const TolerantG6& form, const RationalMatrix& matrix);
TolerantCell transformed(const TolerantCell& cell, const RationalMatrix& matrix);

// The primitive axes the program takes for a centred cell, from the one
// table of them (twicePrimitiveAxes, types.hpp), in lowest terms.
RationalMatrix primitiveFromCentred(Centring centring);

}  // namespace cellan::lattice
