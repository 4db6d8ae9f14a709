// The proper rotations of a lattice within the errors of its cell.
#include "cellan/lattice/rotations.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cstdint>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "cellan/bit_cast.hpp"
#include "cellan/determinant_one.hpp"
#include "cellan/lattice/degrees.hpp"

namespace cellan::lattice {

namespace {

constexpr size_t kLargestRotationGroup = 24;  // m-3m

// The matrices of determinant +1 with entries -range..range, from the one
// generator of them that the report's matrix test also runs
// (cellan/determinant_one.hpp), in the lexicographic order of their rows
// (M(1,1) slowest): the order in which the candidates are tried.
std::vector<IntMatrix> enumerateCandidates(int range) {
  const cellan::detail::RowBox box(range);
  std::vector<IntMatrix> out;
  cellan::detail::forEachDeterminantOne(box, [&](int r1, int r2, int r3) {
    out.push_back({{box.entries(r1), box.entries(r2), box.entries(r3)}});
  });
  std::sort(out.begin(), out.end(), [](const IntMatrix& p, const IntMatrix& q) { return p.m < q.m; });
  return out;
}

std::array<double, 6> differences(const TolerantCell& x, const TolerantCell& y) {
  return {x.a - y.a, x.b - y.b, x.c - y.c, x.alpha - y.alpha, x.beta - y.beta, x.gamma - y.gamma};
}

std::array<double, 6> limits(const TolerantErrors& e) { return {e.a, e.b, e.c, e.alpha, e.beta, e.gamma}; }

bool withinErrors(const TolerantCell& cell, const TolerantCell& moved, const TolerantErrors& errors) {
  const auto d = differences(moved, cell);
  const auto l = limits(errors);
  for (int i = 0; i < 6; ++i)
    if (!(std::abs(d[i]) <= l[i])) return false;
  return true;
}

// The largest |difference| / error over the six parameters; an exact match
// of a parameter with error 0 counts 0.
double departure(const TolerantCell& cell, const TolerantCell& moved, const TolerantErrors& errors) {
  const auto d = differences(moved, cell);
  const auto l = limits(errors);
  double worst = 0;
  for (int i = 0; i < 6; ++i) {
    const double x = std::abs(d[i]);
    worst = std::max(worst, x == 0 ? 0.0 : (l[i] > 0 ? x / l[i] : std::numeric_limits<double>::infinity()));
  }
  return worst;
}

bool contains(const std::vector<IntMatrix>& set, const IntMatrix& m) {
  return std::find(set.begin(), set.end(), m) != set.end();
}

// Matrices with entries -1..1 by their base-3 code, 0..19682; a matrix with
// a larger entry (a product may have one) has none.
constexpr int kNoCode = -1;
int unitEntryCode(const IntMatrix& m) {
  int c = 0;
  bool outside = false;
  for (const auto& row : m.m)
    for (int x : row) {
      outside |= static_cast<unsigned>(x + 1) > 2u;
      c = 3 * c + x + 1;
    }
  return outside ? kNoCode : c;
}

// Membership of matrices with entries -1..1, by their code.
class UnitEntrySet {
 public:
  UnitEntrySet() = default;
  explicit UnitEntrySet(const std::vector<IntMatrix>& set) {
    for (const auto& m : set) {
      const int code = unitEntryCode(m);
      if (code == kNoCode)
        complete_ = false;
      else
        insert(code);
    }
  }
  bool complete() const { return complete_; }  // whether every matrix given has entries -1..1
  bool contains(int code) const { return code != kNoCode && member_[static_cast<size_t>(code)]; }
  bool contains(const IntMatrix& m) const { return contains(unitEntryCode(m)); }
  void insert(int code) { member_[static_cast<size_t>(code)] = true; }  // a code, not kNoCode

 private:
  std::bitset<19683> member_;
  bool complete_ = true;
};

// p q for p with entries -1..1: each row of the product is a signed sum of
// the rows of q, and a reduced cell's rotations have many zero entries.
IntMatrix unitEntryProduct(const IntMatrix& p, const IntMatrix& q) {
  IntMatrix out;
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) {
      const int x = p.m[i][k];
      if (x == 0) continue;
      const auto& row = q.m[k];
      auto& sum = out.m[i];
      if (x > 0) {
        sum[0] += row[0], sum[1] += row[1], sum[2] += row[2];
      } else {
        sum[0] -= row[0], sum[1] -= row[1], sum[2] -= row[2];
      }
    }
  return out;
}

}  // namespace

double errorFloor(double value) {
  const float stored = static_cast<float>(std::abs(value));
  if (!(stored > 0) || std::isinf(stored)) return 0;
  int exponent = 0;
  const std::uint32_t bits = cellan::bit_cast<std::uint32_t>(stored);
  if (bits >> 23 != 0) {
    // A normal float, 1.f 2^(E - 127) = 0.1f 2^(E - 126): frexp's exponent
    // is E - 126, and kErrorFloorUlps = 4 = 2^2 times 2^(exponent - 24) is
    // the double of binary exponent exponent - 22, which ldexp would give.
    static_assert(kErrorFloorUlps == 4 && std::numeric_limits<float>::digits == 24);
    exponent = static_cast<int>(bits >> 23) - 126;
    return cellan::bit_cast<double>(static_cast<std::uint64_t>(exponent - 22 + 1023) << 52);
  }
  std::frexp(stored, &exponent);  // stored = m 2^exponent, 1/2 <= m < 1: its ulp is 2^(exponent - 24)
  return std::ldexp(static_cast<double>(kErrorFloorUlps), exponent - std::numeric_limits<float>::digits);
}

TolerantErrors flooredErrors(const TolerantErrors& e, const TolerantCell& v) {
  const auto floored = [](double error, double value) { return std::max(error, errorFloor(value)); };
  return {floored(e.a, v.a),         floored(e.b, v.b),         floored(e.c, v.c),
          floored(e.alpha, v.alpha), floored(e.beta, v.beta), floored(e.gamma, v.gamma)};
}

// A nonempty finite set of invertible matrices closed under products holds
// the identity (the powers of a member repeat) and is the group its members
// generate; so the set is closed exactly when it holds the identity and the
// group its members generate lies inside it. That group is built by
// Dimino's algorithm, each element checked against the set as it is
// formed: a member not yet reached becomes a new generator, and the group H
// reached so far grows by whole right cosets H e, e = r s for a coset
// representative r and a generator s, until every r s lies in a coset
// already there (then the cosets are closed under every generator, and so
// under products). A product outside the set ends it; every product formed
// is of two elements reached, members of the set, so that answer is right
// too. About one product per element instead of one per pair of members.
// A matrix with a larger entry takes the plain test of every pair.
bool isClosedUnderProducts(const std::vector<IntMatrix>& set) {
  if (set.empty()) return true;
  const UnitEntrySet members(set);
  if (!members.complete()) {
    for (const auto& x : set)
      for (const auto& y : set)
        if (!contains(set, x * y)) return false;
    return true;
  }
  const int identity = unitEntryCode(IntMatrix::identity());
  if (!members.contains(identity)) return false;
  std::vector<IntMatrix> elements = {IntMatrix::identity()};
  elements.reserve(set.size());
  UnitEntrySet reached;
  reached.insert(identity);
  std::vector<IntMatrix> generators, representatives;
  generators.reserve(set.size());
  representatives.reserve(set.size());
  // Adds H e, H the first `subgroup` elements; false when one is no member.
  const auto addCoset = [&](size_t subgroup, const IntMatrix& e) {
    for (size_t h = 0; h < subgroup; ++h) {
      const IntMatrix x = h == 0 ? e : unitEntryProduct(elements[h], e);
      const int code = unitEntryCode(x);
      if (!members.contains(code)) return false;
      reached.insert(code);
      elements.push_back(x);
    }
    return true;
  };
  for (const auto& s : set) {
    if (reached.contains(s)) continue;
    generators.push_back(s);
    const size_t subgroup = elements.size();  // the group of the earlier generators
    representatives.assign(1, IntMatrix::identity());
    if (!addCoset(subgroup, s)) return false;
    representatives.push_back(s);
    for (size_t r = 0; r < representatives.size(); ++r)
      for (const IntMatrix& g : generators) {
        const IntMatrix e = unitEntryProduct(representatives[r], g);
        const int code = unitEntryCode(e);
        if (!members.contains(code)) return false;
        if (reached.contains(code)) continue;
        if (!addCoset(subgroup, e)) return false;
        representatives.push_back(e);
      }
  }
  return true;
}

namespace {

// The group generated by x and y, when all of it lies inside `within`; a
// finite set closed under products is a group.
std::optional<std::vector<IntMatrix>> generatedWithin(const IntMatrix& x, const IntMatrix& y,
                                                      const std::vector<IntMatrix>& within) {
  std::vector<IntMatrix> set = {IntMatrix::identity()};
  for (size_t k = 0; k < set.size(); ++k)
    for (const IntMatrix& g : {x, y}) {
      const IntMatrix next = set[k] * g;
      if (contains(set, next)) continue;
      if (!contains(within, next)) return std::nullopt;
      set.push_back(next);
    }
  return set;
}

int trace(const IntMatrix& m) { return m.m[0][0] + m.m[1][1] + m.m[2][2]; }

}  // namespace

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
  return isHolohedryGroup(static_cast<int>(set.size()), n2, n3, n4, n6);
}

bool isHolohedryGroup(int order, int n2, int n3, int n4, int n6) {
  struct Counts {
    int order, n2, n3, n4, n6;
  };
  static constexpr Counts kHolohedries[] = {{1, 0, 0, 0, 0},  {2, 1, 0, 0, 0},  {4, 3, 0, 0, 0}, {6, 3, 2, 0, 0},
                                            {8, 5, 0, 2, 0},  {12, 7, 2, 0, 2}, {24, 9, 8, 6, 0}};
  for (const auto& h : kHolohedries)
    if (h.order == order && h.n2 == n2 && h.n3 == n3 && h.n4 == n4 && h.n6 == n6) return true;
  return false;
}

const std::vector<IntMatrix>& rotationCandidates(int range) {
  static const std::vector<IntMatrix> none;
  static const std::vector<IntMatrix> unit = enumerateCandidates(1);
  if (range == 1) return unit;
  if (range == 2) {
    static const std::vector<IntMatrix> two = enumerateCandidates(2);
    return two;
  }
  return none;
}

// The moved cells are compared with the cell rebuilt from the same form,
// so that the identity matches exactly whatever the rounding of the
// conversions.
bool preservesCell(const TolerantCell& cell, const IntMatrix& matrix, const TolerantErrors& errors) {
  const TolerantG6 form = g6Of(cell);
  const TolerantCell base = cellOf(form);
  return withinErrors(base, cellOf(transformed(form, matrix)), flooredErrors(errors, base));
}

// Only a matrix whose three rows have the lengths of a, b and c can match,
// so the rows are measured once and only the triples of matching rows are
// formed, in the candidates' order; and only a pair of rows whose cosine
// lies within the angle's error (in radians) of the cell's can match, since
// a cosine moves no faster than its angle. Margins far above the rounding
// of either way of forming a length or a cosine keep every matrix that the
// full comparison, which decides, would accept. Each row keeps its squared
// length, each angle its cosine and margin, and each pair of rows its
// cosine once it is first needed, all formed by the same expressions, so a
// test gives what it gave when it formed them itself (the cosine of u and
// v is that of v and u: the same integer products and the same terms).
std::vector<IntMatrix> cellPreservingMatrices(const TolerantCell& cell, const TolerantErrors& deckErrors, int range) {
  const TolerantG6 form = g6Of(cell);
  const TolerantCell base = cellOf(form);
  const TolerantErrors errors = flooredErrors(deckErrors, base);
  std::vector<IntMatrix> out;
  if (range < 1 || range > 2) return out;
  out.reserve(kLargestRotationGroup);
  using Row = std::array<int, 3>;
  const double lengths[3] = {base.a, base.b, base.c};
  const double limits[3] = {errors.a, errors.b, errors.c};
  auto dot = [&](const Row& u, const Row& v) {
    return u[0] * v[0] * form.A + u[1] * v[1] * form.B + u[2] * v[2] * form.C +
           (u[1] * v[2] + u[2] * v[1]) * form.xi / 2 + (u[0] * v[2] + u[2] * v[0]) * form.eta / 2 +
           (u[0] * v[1] + u[1] * v[0]) * form.zeta / 2;
  };
  struct Measured {
    Row row;
    double norm2;  // dot(row, row)
  };
  // Fixed storage for the rows of range 2 at most (125 of them), on the
  // stack: the rows that can stand as some row, in lexicographic order,
  // and those that can stand as row i, by their place in `measured`.
  constexpr size_t kMostRows = 125;
  std::array<Measured, kMostRows> measured;
  size_t measuredCount = 0;
  std::array<std::array<int, kMostRows>, 3> rowsAt;
  std::array<size_t, 3> rowCount{};
  for (int x = -range; x <= range; ++x)
    for (int y = -range; y <= range; ++y)
      for (int z = -range; z <= range; ++z) {
        const Row r = {x, y, z};
        const double norm2 = dot(r, r);
        const double length = std::sqrt(std::max(norm2, 0.0));
        bool kept = false;
        for (size_t i = 0; i < 3; ++i)
          if (std::abs(length - lengths[i]) <= limits[i] * (1 + 1e-9) + 1e-9 * lengths[i]) {
            rowsAt[i][rowCount[i]++] = static_cast<int>(measuredCount);
            kept = true;
          }
        if (kept) measured[measuredCount++] = {r, norm2};
      }
  const std::span<const int> rows[3] = {{rowsAt[0].data(), rowCount[0]},
                                        {rowsAt[1].data(), rowCount[1]},
                                        {rowsAt[2].data(), rowCount[2]}};
  constexpr double kRadian = 3.14159265358979323846 / 180;
  struct Angle {
    double cosine, margin;
  };
  const auto baseCosines = cosDeg(base.alpha, base.beta, base.gamma);  // three calls' bits
  const auto angleOf = [&](double cosine, double error) {
    return Angle{cosine, error * kRadian * (1 + 1e-9) + 1e-9};
  };
  const Angle alpha = angleOf(baseCosines[0], errors.alpha), beta = angleOf(baseCosines[1], errors.beta),
              gamma = angleOf(baseCosines[2], errors.gamma);
  const size_t n = measuredCount;
  // Per ordered pair of rows: the cosine of the prefilter and the moved
  // angle below, each NaN until formed; on the stack for range 1 (27 rows).
  struct PairValues {
    double cosine, angle;
  };
  constexpr size_t kRowsOfRange1 = 27;
  std::array<PairValues, kRowsOfRange1 * kRowsOfRange1> smallPairs;
  std::vector<PairValues> largePairs;
  PairValues* pairs = smallPairs.data();
  if (n > kRowsOfRange1) {
    largePairs.resize(n * n);
    pairs = largePairs.data();
  }
  std::fill(pairs, pairs + n * n,
            PairValues{std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()});
  // The full comparison, withinErrors(base, cellOf(transformed(form, m)),
  // errors), piece by piece. In transformed(form, m) row i of m G is
  // formed from row i of m alone, and entry (i, j) of m G m^T from rows i
  // and j alone, so the moved length of a row and the moved angle of an
  // ordered pair of rows (cellOf's acos of 2 G'_ij / (2 |r_i| |r_j|), i
  // the earlier row) are the same wherever the rows stand: each is formed
  // once, by the same operations in the same order, and only when a test
  // reaches it. The six tests are a conjunction, so their order is free.
  const Metric g = metricOf(form);
  struct Moved {
    std::array<double, 3> mg;  // the row times G
    double length;             // NaN: not yet formed
  };
  std::array<Moved, kMostRows> moved;
  for (size_t i = 0; i < n; ++i) moved[i].length = std::numeric_limits<double>::quiet_NaN();
  const auto movedRow = [&](int i) -> const Moved& {
    Moved& r = moved[static_cast<size_t>(i)];
    if (std::isnan(r.length)) {
      const Row& row = measured[static_cast<size_t>(i)].row;
      const double m[3] = {static_cast<double>(row[0]), static_cast<double>(row[1]), static_cast<double>(row[2])};
      for (int j = 0; j < 3; ++j) {
        double sum = 0;
        for (int k = 0; k < 3; ++k) sum += m[k] * g[k][j];
        r.mg[j] = sum;
      }
      double norm2 = 0;
      for (int k = 0; k < 3; ++k) norm2 += r.mg[k] * m[k];
      r.length = std::sqrt(norm2);
    }
    return r;
  };
  const auto movedAngle = [&](int i, int j) {
    double& angle = pairs[static_cast<size_t>(i) * n + static_cast<size_t>(j)].angle;
    if (std::isnan(angle)) {
      const Moved& u = movedRow(i);
      const Moved& v = movedRow(j);
      const Row& row = measured[static_cast<size_t>(j)].row;
      double product = 0;
      for (int k = 0; k < 3; ++k) product += u.mg[k] * static_cast<double>(row[k]);
      angle = acosDeg(2 * product / (2 * u.length * v.length));
    }
    return angle;
  };
  const auto lengthWithin = [&](int i, double length, double error) {
    return std::abs(movedRow(i).length - length) <= error;
  };
  const auto angleWithin = [&](int i, int j, double angle, double error) {
    return std::abs(movedAngle(i, j) - angle) <= error;
  };
  auto cosineMayMatch = [&](int i, int j, const Angle& angle) {
    double& cosine = pairs[i * n + j].cosine;
    if (std::isnan(cosine)) {
      const Measured& u = measured[i];
      const Measured& v = measured[j];
      cosine = dot(u.row, v.row) / std::sqrt(u.norm2 * v.norm2);
      pairs[j * n + i].cosine = cosine;
    }
    return std::abs(cosine - angle.cosine) <= angle.margin;
  };
  for (const int i1 : rows[0])
    for (const int i2 : rows[1]) {
      if (!cosineMayMatch(i1, i2, gamma)) continue;
      const Row& r1 = measured[i1].row;
      const Row& r2 = measured[i2].row;
      const Row c = {r1[1] * r2[2] - r1[2] * r2[1], r1[2] * r2[0] - r1[0] * r2[2], r1[0] * r2[1] - r1[1] * r2[0]};
      for (const int i3 : rows[2]) {
        const Row& r3 = measured[i3].row;
        if (r3[0] * c[0] + r3[1] * c[1] + r3[2] * c[2] != 1) continue;
        if (!cosineMayMatch(i1, i3, beta) || !cosineMayMatch(i2, i3, alpha)) continue;
        if (lengthWithin(i1, base.a, errors.a) && lengthWithin(i2, base.b, errors.b) &&
            lengthWithin(i3, base.c, errors.c) && angleWithin(i2, i3, base.alpha, errors.alpha) &&
            angleWithin(i1, i3, base.beta, errors.beta) && angleWithin(i1, i2, base.gamma, errors.gamma))
          out.push_back(IntMatrix{{r1, r2, r3}});
      }
    }
  return out;
}

int cellPreservingCount(const TolerantCell& cell, const TolerantErrors& errors, int range) {
  return static_cast<int>(cellPreservingMatrices(cell, errors, range).size());
}

RotationGroup latticeRotationGroup(const TolerantCell& reduced, const TolerantErrors& errors) {
  std::vector<IntMatrix> matched = cellPreservingMatrices(reduced, errors, 1);
  RotationGroup group;
  group.matchedWithinErrors = static_cast<int>(matched.size());
  if (isClosedUnderProducts(matched) && isHolohedryGroup(matched)) {
    group.rotations = std::move(matched);
    return group;
  }
  // Errors that admit more matrices than twice the largest holohedry group
  // (24 rotations) tolerate no lattice's symmetry as a whole: the lattice is
  // not told within them, and the search of their pairs would grow with
  // the square of thousands.
  if (matched.size() > 2 * kLargestRotationGroup) {
    group.rotations.clear();
    return group;
  }
  // Every holohedry group is generated by two of its elements (432 by a
  // four-fold and a three-fold, 622 and 422 by their principal rotation and
  // a two-fold, 32 by a three-fold and a two-fold, 222 by two two-folds), so
  // the groups generated by pairs of matched matrices include every
  // holohedry group inside the matched set. Of those that lie wholly
  // inside it, the largest is kept, and of equally large ones the one whose
  // worst member departs least from the cell.
  const TolerantG6 form = g6Of(reduced);
  const TolerantCell base = cellOf(form);
  const TolerantErrors floored = flooredErrors(errors, base);
  const auto worstDeparture = [&](const std::vector<IntMatrix>& set) {
    double worst = 0;
    for (const auto& m : set) worst = std::max(worst, departure(base, cellOf(transformed(form, m)), floored));
    return worst;
  };
  group.rotations = {IntMatrix::identity()};
  double bestWorst = 0;
  for (size_t i = 0; i < matched.size(); ++i)
    for (size_t j = i; j < matched.size(); ++j) {
      const std::optional<std::vector<IntMatrix>> generated = generatedWithin(matched[i], matched[j], matched);
      if (!generated || !isHolohedryGroup(*generated)) continue;
      const double worst = worstDeparture(*generated);
      if (generated->size() > group.rotations.size() ||
          (generated->size() == group.rotations.size() && worst < bestWorst)) {
        group.rotations = *generated;
        bestWorst = worst;
      }
    }
  std::sort(group.rotations.begin(), group.rotations.end(),
            [](const IntMatrix& x, const IntMatrix& y) { return x.m < y.m; });
  return group;
}

}  // namespace cellan::lattice
