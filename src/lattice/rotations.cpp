// The proper rotations of a lattice within the errors of its cell.
#include "cellan/lattice/rotations.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cellan::lattice {

namespace {

std::vector<IntMatrix> enumerateCandidates() {
  std::vector<IntMatrix> out;
  for (int code = 0; code < 19683; ++code) {  // 3^9 matrices with entries -1..1
    IntMatrix m;
    int rest = code;
    for (int i = 0; i < 9; ++i) {
      m.m[i / 3][i % 3] = rest % 3 - 1;
      rest /= 3;
    }
    if (determinant(m) == 1) out.push_back(m);
  }
  std::sort(out.begin(), out.end(), [](const IntMatrix& x, const IntMatrix& y) { return x.m < y.m; });
  return out;
}

std::array<double, 6> differences(const Cell& x, const Cell& y) {
  return {x.a - y.a, x.b - y.b, x.c - y.c, x.alpha - y.alpha, x.beta - y.beta, x.gamma - y.gamma};
}

std::array<double, 6> limits(const ParameterErrors& e) { return {e.a, e.b, e.c, e.alpha, e.beta, e.gamma}; }

bool withinErrors(const Cell& cell, const Cell& moved, const ParameterErrors& errors) {
  const auto d = differences(moved, cell);
  const auto l = limits(errors);
  for (int i = 0; i < 6; ++i)
    if (!(std::abs(d[i]) <= l[i])) return false;
  return true;
}

// The largest |difference| / error over the six parameters; an exact match
// of a parameter with error 0 counts 0.
double departure(const Cell& cell, const Cell& moved, const ParameterErrors& errors) {
  const auto d = differences(moved, cell);
  const auto l = limits(errors);
  double worst = 0;
  for (int i = 0; i < 6; ++i) {
    const double x = std::abs(d[i]);
    worst = std::max(worst, x == 0 ? 0.0 : (l[i] > 0 ? x / l[i] : std::numeric_limits<double>::infinity()));
  }
  return worst;
}

IntMatrix inverseOf(const IntMatrix& r) {  // determinant +1: the adjugate
  const auto& m = r.m;
  IntMatrix inv;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
      inv.m[i][j] = m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0];
    }
  return inv;
}

bool contains(const std::vector<IntMatrix>& set, const IntMatrix& m) {
  return std::find(set.begin(), set.end(), m) != set.end();
}

bool isClosed(const std::vector<IntMatrix>& set) {
  for (const auto& x : set)
    for (const auto& y : set)
      if (!contains(set, x * y)) return false;
  return true;
}

int trace(const IntMatrix& m) { return m.m[0][0] + m.m[1][1] + m.m[2][2]; }

// The proper rotation groups of the seven lattice holohedries (International
// Tables A, Table 3.1.2.2), told apart by how many elements of each order
// they hold; the trace of a rotation in any lattice basis is 1 + 2 cos phi:
// -1 two-fold, 0 three-fold, 1 four-fold, 2 six-fold.
bool isHolohedryGroup(const std::vector<IntMatrix>& set) {
  int n2 = 0, n3 = 0, n4 = 0, n6 = 0;
  for (const auto& m : set) {
    switch (trace(m)) {
      case -1: ++n2; break;
      case 0: ++n3; break;
      case 1: ++n4; break;
      case 2: ++n6; break;
      default: break;
    }
  }
  struct Counts {
    int order, n2, n3, n4, n6;
  };
  static constexpr Counts kHolohedries[] = {{1, 0, 0, 0, 0},  {2, 1, 0, 0, 0},  {4, 3, 0, 0, 0}, {6, 3, 2, 0, 0},
                                            {8, 5, 0, 2, 0},  {12, 7, 2, 0, 2}, {24, 9, 8, 6, 0}};
  const int order = static_cast<int>(set.size());
  for (const auto& h : kHolohedries)
    if (h.order == order && h.n2 == n2 && h.n3 == n3 && h.n4 == n4 && h.n6 == n6) return true;
  return false;
}

}  // namespace

const std::vector<IntMatrix>& unitEntryRotationCandidates() {
  static const std::vector<IntMatrix> candidates = enumerateCandidates();
  return candidates;
}

// The moved cells are compared with the cell rebuilt from the same form,
// so that the identity matches exactly whatever the rounding of the
// conversions.
bool preservesCell(const Cell& cell, const IntMatrix& matrix, const ParameterErrors& errors) {
  const G6 form = g6Of(cell);
  return withinErrors(cellOf(form), cellOf(transformed(form, matrix)), errors);
}

std::vector<IntMatrix> cellPreservingMatrices(const Cell& cell, const ParameterErrors& errors) {
  const G6 form = g6Of(cell);
  const Cell base = cellOf(form);
  std::vector<IntMatrix> out;
  for (const auto& m : unitEntryRotationCandidates())
    if (withinErrors(base, cellOf(transformed(form, m)), errors)) out.push_back(m);
  return out;
}

int cellPreservingCount(const Cell& cell, const ParameterErrors& errors) {
  return static_cast<int>(cellPreservingMatrices(cell, errors).size());
}

RotationGroup latticeRotationGroup(const Cell& reduced, const ParameterErrors& errors) {
  const G6 form = g6Of(reduced);
  const Cell base = cellOf(form);
  RotationGroup group;
  group.rotations = cellPreservingMatrices(reduced, errors);
  group.matchedWithinErrors = static_cast<int>(group.rotations.size());
  auto& set = group.rotations;
  while (!(isClosed(set) && isHolohedryGroup(set))) {
    // The identity is dropped last, so the loop ends at the latest with
    // the identity alone, the triclinic group.
    const auto rank = [&](const IntMatrix& m) {
      return m == IntMatrix::identity() ? -1.0 : departure(base, cellOf(transformed(form, m)), errors);
    };
    const auto worst = std::max_element(set.begin(), set.end(),
                                        [&](const IntMatrix& x, const IntMatrix& y) { return rank(x) < rank(y); });
    const IntMatrix dropped = *worst;
    const IntMatrix inverse = inverseOf(dropped);
    std::erase(set, dropped);
    std::erase(set, inverse);
  }
  return group;
}

}  // namespace cellan::lattice
