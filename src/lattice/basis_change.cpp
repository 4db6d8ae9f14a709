// Integer and rational changes of basis and the metric they give.
#include "cellan/lattice/basis_change.hpp"

#include <cstdlib>
#include <limits>
#include <numeric>

namespace cellan::lattice {

namespace {

// G' = M G M^T for real rows M.
TolerantG6 transformedBy(const TolerantG6& form, const std::array<std::array<double, 3>, 3>& m) {
  // The product is taken in two steps, mg = M G here and then mg times M transposed in the lambda,
  // where m[j][k] with k running reads row j of M as a column of M^T.
  const Metric g = metricOf(form);
  Metric mg{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) mg[i][j] += m[i][k] * g[k][j];
  // the six entries of M G M^T that the form keeps, each summed from 0
  const auto out = [&](int i, int j) {
    double sum = 0;
    for (int k = 0; k < 3; ++k) sum += mg[i][k] * m[j][k];
    return sum;
  };
  // The form stores twice the off-diagonal products, in the order xi (1,2), eta (0,2), zeta (0,1),
  // so those three entries are doubled on the way out.
  return {out(0, 0), out(1, 1), out(2, 2), 2 * out(1, 2), 2 * out(0, 2), 2 * out(0, 1)};
}

// The integer arithmetic of the changes of basis, checked: x y + z w and
// the like in 64 bits (a product of two ints fits), and an int from it or
// EntryOverflow (narrowed, basis_change.hpp).
long long product(long long x, long long y) {
  long long out;
  if (__builtin_mul_overflow(x, y, &out)) throw EntryOverflow();
  return out;
}
long long sum(long long x, long long y) {
  long long out;
  if (__builtin_add_overflow(x, y, &out)) throw EntryOverflow();
  return out;
}
long long difference(long long x, long long y) {
  long long out;
  if (__builtin_sub_overflow(x, y, &out)) throw EntryOverflow();
  return out;
}
IntMatrix checkedProduct(const IntMatrix& p, const IntMatrix& q) {
  IntMatrix out;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Partial sums stay in 64 bits and only the finished entry is narrowed, so terms beyond int
      // that cancel, such as 2^31 - 2^31 + 5, still give 5.
      long long s = 0;
      for (int k = 0; k < 3; ++k) s = sum(s, product(p.m[i][k], q.m[k][j]));
      out.m[i][j] = narrowed(s);
    }
  return out;
}

// Expansion along the first row. The middle minor is subtracted, and each step is checked because
// an int times a minor can exceed 64 bits.
long determinantOf(const std::array<std::array<int, 3>, 3>& m) {
  const auto minor = [&](int i, int j, int k, int l) {
    return difference(product(m[1][i], m[2][j]), product(m[1][k], m[2][l]));
  };
  return static_cast<long>(sum(difference(product(m[0][0], minor(1, 2, 2, 1)), product(m[0][1], minor(0, 2, 2, 0))),
                               product(m[0][2], minor(0, 1, 1, 0))));
}

}  // namespace

// The range is symmetric: INT_MIN throws too, so an int that passed here can be negated without
// overflow, as the sign changes below do.
int narrowed(long long x) {
  if (x < -std::numeric_limits<int>::max() || x > std::numeric_limits<int>::max()) throw EntryOverflow();
  return static_cast<int>(x);
}

int determinant(const IntMatrix& matrix) { return narrowed(determinantOf(matrix.m)); }

RationalMatrix rationalOf(const IntMatrix& matrix) { return {matrix.m, 1}; }

// Example: 6, -4 and 0 over -2 become -6, 4 and 0 over 2, then -3, 2 and 0 over 1.
RationalMatrix lowestTerms(RationalMatrix r) {
  if (r.denominator < 0) {
    r.denominator = -r.denominator;
    for (auto& row : r.numerator)
      for (int& x : row) x = -x;
  }
  if (r.denominator == 1) return r;  // already in lowest terms: gcd(1, x) is 1
  // Starting from the denominator makes the result divide it and every entry exactly; zero entries
  // leave it unchanged.
  int common = r.denominator;
  for (const auto& row : r.numerator)
    for (int x : row) common = std::gcd(common, x);
  if (common > 1) {
    r.denominator /= common;
    for (auto& row : r.numerator)
      for (int& x : row) x /= common;
  }
  return r;
}

// Reduction comes after the multiplication, so a product whose unreduced entries or denominator
// leave int throws EntryOverflow even if its lowest terms would fit.
RationalMatrix operator*(const RationalMatrix& p, const RationalMatrix& q) {
  return lowestTerms({checkedProduct({p.numerator}, {q.numerator}).m, narrowed(product(p.denominator, q.denominator))});
}

// (N / d)^-1 = d adj(N) / det(N).
RationalMatrix inverseOverDeterminant(const RationalMatrix& r) {
  const auto& n = r.numerator;
  RationalMatrix out;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // The cyclic indices carry the cofactor signs, and taking rows from j and columns from i
      // transposes: i = 0, j = 1 gives n[2][1] n[0][2] - n[2][2] n[0][1].
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      out.numerator[i][j] =
          narrowed(product(r.denominator, difference(product(n[i1][j1], n[i2][j2]), product(n[i1][j2], n[i2][j1]))));
    }
  // N must have a nonzero determinant, since it becomes the denominator untested.
  out.denominator = narrowed(determinantOf(n));
  if (out.denominator < 0) {
    out.denominator = -out.denominator;
    for (auto& row : out.numerator)
      for (int& x : row) x = -x;
  }
  return out;
}

// Callers that only divide entries can skip this reduction: ints are exact as doubles, so the
// rounded quotient is the same either way.
RationalMatrix inverse(const RationalMatrix& r) { return lowestTerms(inverseOverDeterminant(r)); }

Fraction determinant(const RationalMatrix& matrix) {
  long num = determinantOf(matrix.numerator);
  // det(N / d) is det(N) / d^3: a numerator determinant of 4 over denominator 2 gives 4/8,
  // returned as 1/2.
  long den = long{matrix.denominator} * matrix.denominator * matrix.denominator;
  const long common = std::gcd(num, den);
  if (common > 1) {
    num /= common;
    den /= common;
  }
  return {num, den};
}

double entry(const RationalMatrix& matrix, int i, int j) {
  return static_cast<double>(matrix.numerator[i][j]) / matrix.denominator;
}

TolerantG6 transformed(const TolerantG6& form, const IntMatrix& matrix) {
  std::array<std::array<double, 3>, 3> m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = matrix.m[i][j];
  return transformedBy(form, m);
}

TolerantG6 transformed(const TolerantG6& form, const RationalMatrix& matrix) {
  std::array<std::array<double, 3>, 3> m{};
  // over 1 an entry is its numerator, which entry()'s division by 1 gives exactly
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      m[i][j] = matrix.denominator == 1 ? static_cast<double>(matrix.numerator[i][j]) : entry(matrix, i, j);
  return transformedBy(form, m);
}

TolerantCell transformed(const TolerantCell& cell, const RationalMatrix& matrix) { return cellOf(transformed(g6Of(cell), matrix)); }

RationalMatrix primitiveFromCentred(Centring centring) {
  // The table holds doubled axes so that halves stay integers; if all its entries are even, the
  // denominator reduces to 1.
  return lowestTerms({twicePrimitiveAxes(centring), 2});
}

}  // namespace cellan::lattice
