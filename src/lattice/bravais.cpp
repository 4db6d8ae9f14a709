// The Bravais lattice and its conventional cell from the lattice's rotation
// group. The conventional axes of every type lie along rotation axes or in
// the plane perpendicular to the principal one (International Tables A,
// 2.1.3 and Table 3.1.2.2), and each is the shortest lattice vector in its
// direction; the number of lattice points in the cell they span, its
// determinant in a primitive basis, and the centring translations then name
// the type. A rotation g with g(basis) = R basis moves the lattice vector
// x.basis to (x R).basis, so its axis is the integer row x with x R = x.
#include "cellan/lattice/bravais.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <numeric>
#include <optional>
#include <stdexcept>

#include "cellan/lattice/degrees.hpp"

namespace cellan::lattice {

namespace {

using Vector = std::array<int, 3>;  // a lattice vector in the Niggli axes

Vector times(const Vector& x, const IntMatrix& r) {  // x R
  Vector out{};
  for (int j = 0; j < 3; ++j) out[j] = x[0] * r.m[0][j] + x[1] * r.m[1][j] + x[2] * r.m[2][j];
  return out;
}

Vector cross(const Vector& x, const Vector& y) {
  return {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
}

Vector primitiveOf(Vector x) {  // x divided by the gcd of its entries
  const int g = std::gcd(std::gcd(x[0], x[1]), x[2]);
  if (g > 1)
    for (int& v : x) v /= g;
  return x;
}

Vector negated(Vector x) { return {-x[0], -x[1], -x[2]}; }
Vector plus(const Vector& x, const Vector& y, int k = 1) { return {x[0] + k * y[0], x[1] + k * y[1], x[2] + k * y[2]}; }
bool isZero(const Vector& x) { return x[0] == 0 && x[1] == 0 && x[2] == 0; }

struct Metric {
  std::array<std::array<double, 3>, 3> g;
  explicit Metric(const TolerantG6& f)
      : g{{{f.A, f.zeta / 2, f.eta / 2}, {f.zeta / 2, f.B, f.xi / 2}, {f.eta / 2, f.xi / 2, f.C}}} {}
  double dot(const Vector& x, const Vector& y) const {
    double s = 0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) s += x[i] * g[i][j] * y[j];
    return s;
  }
  double norm2(const Vector& x) const { return dot(x, x); }
};

IntMatrix axesOf(const Vector& a, const Vector& b, const Vector& c) { return {{a, b, c}}; }

// Whether x, of squared length nx, comes before y, of ny, in the order of
// length: lengths within 1e-12 of each other (relative) count as equal and
// go in the order of their integer entries, the larger first. A symmetrised
// metric gives equal lengths that differ only in their last bits, and those
// bits must decide nothing.
bool shorter(double nx, const Vector& x, double ny, const Vector& y) {
  if (std::abs(nx - ny) > 1e-12 * std::max(nx, ny)) return nx < ny;
  return x > y;
}
bool shorter(const Metric& metric, const Vector& x, const Vector& y) {
  return shorter(metric.norm2(x), x, metric.norm2(y), y);
}

// An insertion sort, which stays sound under an order with a tolerance;
// each vector's length formed once. For a few vectors (the axes of a
// group's two-folds).
template <size_t N>
void sortByLength(std::array<Vector, N>& v, size_t count, const Metric& metric) {
  std::array<double, N> n;
  for (size_t i = 0; i < count; ++i) n[i] = metric.norm2(v[i]);
  for (size_t i = 1; i < count; ++i)
    for (size_t j = i; j > 0 && shorter(n[j], v[j], n[j - 1], v[j - 1]); --j) {
      std::swap(v[j], v[j - 1]);
      std::swap(n[j], n[j - 1]);
    }
}

int trace(const IntMatrix& m) { return m.m[0][0] + m.m[1][1] + m.m[2][2]; }

// The rotation axis: rows x with x (R - I) = 0 are orthogonal to the
// columns of R - I, which has rank 2 for a rotation other than the
// identity, so the cross product of two independent columns spans them.
Vector axisOf(const IntMatrix& r) {
  Vector col[3];
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) col[j][i] = r.m[i][j] - (i == j ? 1 : 0);
  for (int j = 0; j < 3; ++j)
    for (int k = j + 1; k < 3; ++k) {
      const Vector x = cross(col[j], col[k]);
      if (!isZero(x)) return primitiveOf(x);
    }
  return {0, 0, 0};  // the identity, which has no axis
}

// Whether two primitive lattice vectors lie along one line.
bool sameLine(const Vector& x, const Vector& y) { return x == y || x == negated(y); }

// The nonzero rows with entries -range..range perpendicular to s, in
// odometer order (the lexicographic order of their entries).
std::vector<Vector> rowsPerpendicularTo(const Vector& s, int range) {
  std::vector<Vector> solutions;
  for (int x = -range; x <= range; ++x)
    for (int y = -range; y <= range; ++y)
      for (int z = -range; z <= range; ++z)
        if ((x || y || z) && s[0] * x + s[1] * y + s[2] * z == 0) solutions.push_back({x, y, z});
  return solutions;
}

// The same for range 2 and every normal with entries -2..2 (the normals
// of a Niggli cell's two-folds are among them), listed once: at most 24
// rows, those of the plane x = 0.
struct SmallPlane {
  std::array<Vector, 24> rows;
  std::array<double, 24> x{}, y{}, z{};  // the rows' entries as doubles (exact), one array per entry
  size_t count = 0;
  bool listed = false;
};
const SmallPlane* smallPlaneOf(const Vector& s) {
  static const std::array<SmallPlane, 125> planes = [] {
    std::array<SmallPlane, 125> out;
    for (int i = 0; i < 125; ++i) {
      const std::vector<Vector> rows = rowsPerpendicularTo({i / 25 - 2, i / 5 % 5 - 2, i % 5 - 2}, 2);
      if (rows.size() > out[i].rows.size()) continue;  // only s = 0, which no normal is
      for (size_t k = 0; k < rows.size(); ++k)  // norm2sOf's half and its negatives
        if (rows[rows.size() - 1 - k] != negated(rows[k])) throw std::logic_error("a plane's rows are not in pairs");
      std::copy(rows.begin(), rows.end(), out[i].rows.begin());
      for (size_t k = 0; k < rows.size(); ++k) out[i].x[k] = rows[k][0], out[i].y[k] = rows[k][1], out[i].z[k] = rows[k][2];
      out[i].count = rows.size();
      out[i].listed = true;
    }
    return out;
  }();
  for (int x : s)
    if (x < -2 || x > 2) return nullptr;
  const SmallPlane& plane = planes[static_cast<size_t>((s[0] + 2) * 25 + (s[1] + 2) * 5 + (s[2] + 2))];
  return plane.listed ? &plane : nullptr;
}

// The nearest integer to x, the multiple of one vector taken off another
// in a reduction step, or none for a NaN or an x of 2^10 or more: the
// vectors of a plane of small rows in a reduced cell take steps of a few
// units, and only a cell far beyond any the program reads (lengths dozens
// of orders of magnitude apart, which the double-precision numbers of the
// Python module can give) asks for more, whose vectors would leave the
// integers that the lattice's matrices hold.
constexpr double kLargestStep = 1 << 10;
std::optional<int> stepOf(double x) {
  if (!(std::abs(x) < kLargestStep)) return std::nullopt;
  return static_cast<int>(std::lround(x));
}
bool small(const Vector& x) {
  return std::abs(x[0]) < kLargestStep && std::abs(x[1]) < kLargestStep && std::abs(x[2]) < kLargestStep;
}

// Lagrange-Gauss reduction of a pair spanning a plane; each step shortens
// q, and a step that does not (|p.q| = |p|^2 / 2, a hexagonal net) ends it,
// as does one that stepOf refuses or that would leave entries of 2^10 or
// more (both bound the entries, so that no sum or product of them
// overflows).
std::pair<Vector, Vector> reduced(Vector p, Vector q, const Metric& metric) {
  for (;;) {
    if (shorter(metric, q, p)) std::swap(p, q);
    const std::optional<int> k = stepOf(metric.dot(p, q) / metric.norm2(p));
    if (!k || *k == 0) break;
    const Vector shorter = plus(q, p, -*k);
    if (!small(shorter) || !(metric.norm2(shorter) < metric.norm2(q))) break;
    q = shorter;
  }
  return {p, q};
}

// Of rows in odometer order, the first pair in the order of length
// (sortByLength's order, lengths within 1e-12 tied and then the later row
// first) whose cross product is +-s, Lagrange-Gauss reduced in the metric.
// The rows are sorted by their places, which are in the order of their
// entries, so that the tie-break compares two small integers.
// metric.norm2 of every row of a small plane: the same nine terms
// x_i g_ij x_j added in the same order from 0, the rows side by side. The
// rows of a plane are those of -x for each x, and negation reverses the
// odometer order, so -x stands at count - 1 - (the place of x); each term
// of -x is that of x, (-x g) (-y) = (x g) y exactly, so the first half
// copies the second.
void norm2sOf(const SmallPlane& plane, const Metric& metric, double* out) {
  const auto& g = metric.g;
  const double g00 = g[0][0], g01 = g[0][1], g02 = g[0][2], g10 = g[1][0], g11 = g[1][1], g12 = g[1][2],
               g20 = g[2][0], g21 = g[2][1], g22 = g[2][2];
  const size_t half = plane.count / 2;
  for (size_t i = half; i < plane.count; ++i) {
    const double x = plane.x[i], y = plane.y[i], z = plane.z[i];
    double s = 0;
    s += x * g00 * x;
    s += x * g01 * y;
    s += x * g02 * z;
    s += y * g10 * x;
    s += y * g11 * y;
    s += y * g12 * z;
    s += z * g20 * x;
    s += z * g21 * y;
    s += z * g22 * z;
    out[i] = s;
  }
  for (size_t i = half; i < plane.count; ++i) out[plane.count - 1 - i] = out[i];
}

// norm2s[i] is metric.norm2(rows[i]).
std::optional<std::pair<Vector, Vector>> spanningPair(const Vector* rows, const double* norm2s, size_t count,
                                                      const Vector& s, const Metric& metric) {
  constexpr size_t kInline = 24;
  struct Entry {
    double norm2;
    std::uint32_t at;  // the place in `rows`
  };
  std::array<Entry, kInline> inlineEntries;
  std::vector<Entry> heapEntries;
  Entry* v = inlineEntries.data();
  if (count > kInline) {
    heapEntries.resize(count);
    v = heapEntries.data();
  }
  // the insertion sort of sortByLength; x > y of the rows is the later place
  const auto before = [](const Entry& x, const Entry& y) {
    if (std::abs(x.norm2 - y.norm2) > 1e-12 * std::max(x.norm2, y.norm2)) return x.norm2 < y.norm2;
    return x.at > y.at;
  };
  const auto insertionSort = [&](Entry* e, size_t n) {
    for (size_t i = 1; i < n; ++i)
      for (size_t j = i; j > 0 && before(e[j], e[j - 1]); --j) std::swap(e[j], e[j - 1]);
  };
  const Vector minusS = negated(s);
  const auto spans = [&](const Entry& x, const Entry& y) {
    const Vector normal = cross(rows[x.at], rows[y.at]);
    return normal == s || normal == minusS;
  };
  // Only the short rows are sorted when they are set apart from the rest:
  // when every other row is longer than each short one by a factor above
  // 1 + 1e-9, so far above the 1e-12 of the tie that the comparison of a
  // short row with a long one is decided by the lengths whatever their
  // rounding, the insertion sort moves each short row ahead of every long
  // one and each long one behind every short one, and it leaves the short
  // rows in the order it gives them alone, followed by the long ones in
  // theirs. The search then takes the first row and its first partner
  // among the short ones, when it has one there. The short rows are those
  // of the two least lengths, each with those tied to it within 1e-6; and
  // when the first row has no partner among them (as when the second
  // length is that of twice the first row), those of the three least, and
  // so on, each time with a gap above them, until every row is short.
  bool positive = true;
  double least = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < count; ++i) {
    positive &= norm2s[i] > 0;  // a length that is not positive: the whole sort
    least = std::min(least, norm2s[i]);
  }
  for (double level = least; positive;) {
    double next = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < count; ++i)
      if (norm2s[i] > level * (1 + 1e-6)) next = std::min(next, norm2s[i]);
    const double shortest = next * (1 + 1e-6), longer = shortest * (1 + 1e-9);
    size_t n = 0;
    bool gap = true;
    for (size_t i = 0; i < count; ++i) {
      if (norm2s[i] <= shortest)
        v[n++] = {norm2s[i], static_cast<std::uint32_t>(i)};  // the short rows, in their order
      else if (!(norm2s[i] > longer))
        gap = false;
    }
    if (!gap || n == count) break;  // the whole sort
    insertionSort(v, n);
    for (size_t j = 1; j < n; ++j)
      if (spans(v[0], v[j])) return reduced(rows[v[0].at], rows[v[j].at], metric);
    level = next;  // none among them: one length more
  }
  for (size_t i = 0; i < count; ++i) v[i] = {norm2s[i], static_cast<std::uint32_t>(i)};
  insertionSort(v, count);
  for (size_t i = 0; i < count; ++i)
    for (size_t j = i + 1; j < count; ++j)
      if (spans(v[i], v[j])) return reduced(rows[v[i].at], rows[v[j].at], metric);
  return std::nullopt;
}


// A basis of the lattice plane perpendicular to the axis of the rotation r
// of order n, Lagrange-Gauss reduced in the metric (|p| <= |q| <= |q -+ p|).
// The perpendicular vectors are the rows x with x (I + R + ... + R^(n-1)) = 0,
// as that sum projects onto the axis; it has rank 1, so this is a single
// integer condition s.x = 0. Two solutions among small integer rows span
// the plane when their cross product is the primitive normal s itself,
// which the search checks before it returns.
std::optional<std::pair<Vector, Vector>> planeBasis(const IntMatrix& r, int n, const Metric& metric) {
  IntMatrix sum{}, power = IntMatrix::identity();
  for (int k = 0; k < n; ++k) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) sum.m[i][j] += power.m[i][j];
    if (k + 1 < n) power = power * r;
  }
  Vector s{};
  for (int j = 0; j < 3 && isZero(s); ++j) s = {sum.m[0][j], sum.m[1][j], sum.m[2][j]};
  s = primitiveOf(s);
  for (int range = 2; range <= 8; range *= 2) {
    const SmallPlane* small = range == 2 ? smallPlaneOf(s) : nullptr;
    std::optional<std::pair<Vector, Vector>> pair;
    if (small) {
      std::array<double, 24> norm2s;
      norm2sOf(*small, metric, norm2s.data());
      pair = spanningPair(small->rows.data(), norm2s.data(), small->count, s, metric);
    } else {
      const std::vector<Vector> rows = rowsPerpendicularTo(s, range);
      std::vector<double> norm2s(rows.size());
      for (size_t i = 0; i < rows.size(); ++i) norm2s[i] = metric.norm2(rows[i]);
      pair = spanningPair(rows.data(), norm2s.data(), rows.size(), s, metric);
    }
    if (pair) return pair;
  }
  return std::nullopt;
}

// Whether t / |det| (fractions of the axes, entries 0..|det|-1) is a lattice
// point of the cell spanned by `axes` (rows, in a primitive basis): the
// point is (t / d) axes in the primitive basis, a lattice vector exactly
// when t axes is d times an integer row. These are the fractional parts of
// the integer combinations of the rows of axes^-1, the cell's centring
// translations, without listing all d^3 of them.
bool isLatticePoint(const IntMatrix& axes, int d, const Vector& t) {
  if (d == 0) return false;
  for (int j = 0; j < 3; ++j)
    if ((t[0] * axes.m[0][j] + t[1] * axes.m[1][j] + t[2] * axes.m[2][j]) % d != 0) return false;
  return true;
}

enum class Centred { P, A, B, C, I, F, Obverse, Reverse, Other };

Centred centringOf(const IntMatrix& axes) {
  const int d = std::abs(determinant(axes));
  const auto has = [&](const Vector& t) { return isLatticePoint(axes, d, t); };
  switch (d) {
    case 1:
      return Centred::P;
    case 2:
      if (has({0, 1, 1})) return Centred::A;
      if (has({1, 0, 1})) return Centred::B;
      if (has({1, 1, 0})) return Centred::C;
      if (has({1, 1, 1})) return Centred::I;
      return Centred::Other;
    case 3:
      if (has({2, 1, 1})) return Centred::Obverse;
      if (has({1, 2, 1})) return Centred::Reverse;
      return Centred::Other;
    case 4:
      return has({0, 2, 2}) && has({2, 0, 2}) && has({2, 2, 0}) ? Centred::F : Centred::Other;
    default:
      return Centred::Other;
  }
}

// The lattice group within the tolerance, its rotations in the
// lexicographic order of their matrices, with what the candidates use of
// each formed once: its trace and axis, the Niggli metric it moves to, the
// obliquity of a half turn, and the products met. A subgroup is the set of
// its places (bit k: rotation k), so its rotations, taken by rising bit,
// are in the lexicographic order that a generated group is sorted into.
using Mask = std::uint32_t;
constexpr int kLargestGroup = 24;  // m-3m, the cap of generatedGroup

Mask bit(int k) { return Mask{1} << k; }
int lowestBit(Mask m) { return std::countr_zero(m); }
int countOf(Mask m) {  // std::popcount without a call where the processor has no such instruction
  m = m - ((m >> 1) & 0x55555555u);
  m = (m & 0x33333333u) + ((m >> 2) & 0x33333333u);
  return static_cast<int>((((m + (m >> 4)) & 0x0f0f0f0fu) * 0x01010101u) >> 24);
}

class GroupTable {
 public:
  GroupTable(const std::vector<IntMatrix>& group, const std::vector<double>& obliquities, const TolerantG6& niggli,
             const RationalMatrix& niggliFromInput)
      : size_(static_cast<int>(group.size())) {
    const IntMatrix fromInput{niggliFromInput.numerator};
    for (int k = 0; k < size_; ++k) {
      rotation_[k] = group[k];
      fromInput_[k] = group[k] * fromInput;  // within int (kNiggliLargestEntry)
      trace_[k] = trace(group[k]);
      axis_[k] = axisOf(group[k]);
      moved_[k] = transformed(niggli, group[k]);
      obliquity_[k] = obliquities[k];
      if (trace_[k] == -1) halfTurns_ |= bit(k);
      if (trace_[k] >= -1 && trace_[k] <= 2) ofTrace_[static_cast<size_t>(trace_[k] + 1)] |= bit(k);
      if (group[k] == IntMatrix::identity()) identity_ = k;
    }
    for (auto& row : product_) row.fill(-1);
    slot_.fill(-1);
    for (int k = 0; k < size_; ++k) {
      const auto& r = group[k].m;
      for (int j = 0; j < 3; ++j) signature_[k][j] = r[0][j] + kBase * r[1][j] + kBase * kBase * r[2][j];
      size_t at = slotOf(signature_[k]);
      while (slot_[at] >= 0) at = (at + 1) % slot_.size();
      slot_[at] = static_cast<std::int8_t>(k);
    }
  }
  int size() const { return size_; }
  Mask all() const { return size_ == 32 ? ~Mask{0} : bit(size_) - 1; }
  const IntMatrix& rotation(int k) const { return rotation_[k]; }
  // R N for rotation k, N the numerators of the Niggli axes from the input.
  const IntMatrix& fromInput(int k) const { return fromInput_[k]; }
  int traceOf(int k) const { return trace_[k]; }
  const Vector& axis(int k) const { return axis_[k]; }
  const TolerantG6& moved(int k) const { return moved_[k]; }
  double obliquity(int k) const { return obliquity_[k]; }
  int identity() const { return identity_; }
  Mask halfTurns() const { return halfTurns_; }
  // The places of the rotations of trace t (-1 to 2) in `subgroup`.
  Mask ofTrace(Mask subgroup, int t) const { return subgroup & ofTrace_[static_cast<size_t>(t + 1)]; }
  // The subgroup generated by the half turns a and b of the group (a
  // finite group, so it lies inside it): the dihedral group of c = a b,
  // whose elements are c^k and c^k a for k below the order of c (a and b
  // are their own inverses, so a c a = b a = c^-1), the set that the
  // closure of a and b under products reaches; for a = b, c is the
  // identity and the set {1, a}. None when a product is missing from the
  // table, which a group's table never is.
  Mask dihedral(int a, int b) {
    const int c = productOf(a, b);
    if (c < 0) return 0;
    Mask set = 0;
    int x = identity_;
    do {
      const int xa = productOf(x, a);
      if (xa < 0) return 0;
      set |= bit(x) | bit(xa);
      x = productOf(x, c);
      if (x < 0) return 0;
    } while (x != identity_ && !(set & bit(x)));
    return set;
  }

 private:
  // A rotation's signature: the row w R for w = (1, 512, 512^2), the
  // entries of R in base 512, column by column. It tells apart any two
  // matrices whose entries differ by less than 256 (then w d = 0 for a
  // column d of their difference only when d = 0): a rotation's entries lie
  // in -8..7 (generatedGroup's bound), a product's of two of them within
  // 3 * 8 * 8 = 192, so a product has the signature of a rotation only
  // when it is that rotation, and the signature of the product R S is that
  // of R times S, nine products of integers instead of the matrix's 27.
  using Signature = std::array<int, 3>;
  static constexpr int kBase = 512;
  // The rotations' places by signature: an open table of 64 slots, a
  // signature's first slot from the top bits of a product of its entries
  // with odd constants, the next ones in turn.
  static size_t slotOf(const Signature& v) {
    const std::uint32_t h = static_cast<std::uint32_t>(v[0]) * 0x9e3779b1u ^
                            static_cast<std::uint32_t>(v[1]) * 0x85ebca77u ^
                            static_cast<std::uint32_t>(v[2]) * 0xc2b2ae3du;
    return static_cast<size_t>(h >> 26);
  }
  int placeOf(const Signature& v) const {
    for (size_t at = slotOf(v);; at = (at + 1) % slot_.size()) {
      const int k = slot_[at];
      if (k < 0 || signature_[static_cast<size_t>(k)] == v) return k;
    }
  }
  int productOf(int x, int y) {
    std::int8_t& known = product_[x][y];
    if (known < 0) {
      const Signature& v = signature_[x];
      const auto& r = rotation_[y].m;
      Signature p;
      for (int j = 0; j < 3; ++j) p[j] = v[0] * r[0][j] + v[1] * r[1][j] + v[2] * r[2][j];
      const int at = placeOf(p);
      if (at < 0) return -1;
      known = static_cast<std::int8_t>(at);
    }
    return known;
  }

  int size_;
  UnsetArray<IntMatrix, kLargestGroup> rotation_;
  UnsetArray<IntMatrix, kLargestGroup> fromInput_;
  std::array<int, kLargestGroup> trace_;
  std::array<Vector, kLargestGroup> axis_;
  UnsetArray<TolerantG6, kLargestGroup> moved_;
  std::array<double, kLargestGroup> obliquity_;
  Mask halfTurns_ = 0;
  std::array<Mask, 4> ofTrace_{};  // traces -1, 0, 1, 2
  int identity_ = 0;
  std::array<std::array<std::int8_t, kLargestGroup>, kLargestGroup> product_;
  std::array<Signature, kLargestGroup> signature_;
  std::array<std::int8_t, 64> slot_;
};

// The distinct axes of the given rotations, one primitive vector per line,
// in the order of the rotations.
struct Axes {
  std::array<Vector, kLargestGroup> axis;
  size_t count = 0;
};
Axes distinctAxes(const GroupTable& table, Mask rotations) {
  Axes out;
  for (Mask b = rotations; b; b &= b - 1) {
    const Vector& u = table.axis(lowestBit(b));
    if (std::none_of(out.axis.begin(), out.axis.begin() + out.count, [&](const Vector& v) { return sameLine(u, v); }))
      out.axis[out.count++] = u;
  }
  return out;
}

// A right-handed setting: the last axis reversed when the three are
// left-handed. Where it is used the last axis lies along a rotation axis
// and is perpendicular to the other two, so reversing it changes no angle.
IntMatrix rightHanded(IntMatrix axes) {
  if (determinant(axes) < 0)
    for (int& x : axes.m[2]) x = -x;
  return axes;
}

struct Setting {
  BravaisType type;
  IntMatrix axes;  // from the Niggli cell
};

// Unique axis b along the 2-fold; a and c span the perpendicular plane.
// For C centring a must be twice the projection of the centring vector on
// the plane; of the vectors of that class modulo 2 the shortest is p, q or
// the shorter of p +- q for a reduced pair p, q. Then c, from any vector
// completing a basis, is shifted by multiples of a to its shortest form:
// with a fixed, |c + k a| is least when the component of c along a is
// least, which puts beta closest to 90 degrees (the best cell).
std::optional<Setting> monoclinic(const GroupTable& table, int twoFoldAt, const Metric& metric) {
  const IntMatrix& twoFold = table.rotation(twoFoldAt);
  const Vector& b = table.axis(twoFoldAt);
  const auto plane = planeBasis(twoFold, 2, metric);
  if (!plane) return std::nullopt;
  const auto [p, q] = *plane;
  Vector a = p, c = q;
  BravaisType type = BravaisType::mP;
  if (std::abs(determinant(axesOf(p, b, q))) == 2) {
    type = BravaisType::mC;
    switch (centringOf(axesOf(p, b, q))) {
      case Centred::C:
        a = p, c = q;
        break;
      case Centred::A:
        a = q, c = p;
        break;
      case Centred::I: {
        const Vector sum = plus(p, q), difference = plus(p, q, -1);
        a = shorter(metric, difference, sum) ? difference : sum;
        c = p;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  const std::optional<int> k = stepOf(metric.dot(a, c) / metric.norm2(a));
  if (!k) return std::nullopt;
  c = plus(c, a, -*k);
  if (metric.dot(a, c) > 0) c = negated(c);  // beta >= 90
  IntMatrix axes = axesOf(a, b, c);
  if (determinant(axes) < 0) axes = axesOf(a, negated(b), c);
  return Setting{type, axes};
}

std::optional<Setting> orthorhombic(const GroupTable& table, Mask group, const Metric& metric) {
  Axes distinct = distinctAxes(table, table.ofTrace(group, -1));
  if (distinct.count != 3) return std::nullopt;
  sortByLength(distinct.axis, distinct.count, metric);
  const auto& axes = distinct.axis;
  const IntMatrix sorted = axesOf(axes[0], axes[1], axes[2]);
  switch (centringOf(sorted)) {
    case Centred::P:
      return Setting{BravaisType::oP, rightHanded(sorted)};
    case Centred::I:
      return Setting{BravaisType::oI, rightHanded(sorted)};
    case Centred::F:
      return Setting{BravaisType::oF, rightHanded(sorted)};
    case Centred::A:  // the centred face is the one of the two longer axes
      return Setting{BravaisType::oC, rightHanded(axesOf(axes[1], axes[2], axes[0]))};
    case Centred::B:
      return Setting{BravaisType::oC, rightHanded(axesOf(axes[0], axes[2], axes[1]))};
    case Centred::C:
      return Setting{BravaisType::oC, rightHanded(sorted)};
    default:
      return std::nullopt;
  }
}

// c along the 4-fold; a along the 2-fold axis perpendicular to it that gives
// the smaller cell, b its image under the 4-fold: along [100] the cell is P
// or I, along [110] it is the C or F cell of twice the size.
std::optional<Setting> tetragonal(const GroupTable& table, Mask group, const Metric&) {
  const int fourFoldAt = lowestBit(table.ofTrace(group, 1));
  const IntMatrix& fourFold = table.rotation(fourFoldAt);
  const Vector& c = table.axis(fourFoldAt);
  IntMatrix best{};
  int bestSize = 0;
  const Axes twoFolds = distinctAxes(table, table.ofTrace(group, -1));
  for (size_t i = 0; i < twoFolds.count; ++i) {
    const Vector& a = twoFolds.axis[i];
    if (sameLine(a, c)) continue;
    const IntMatrix axes = axesOf(a, times(a, fourFold), c);
    const int size = std::abs(determinant(axes));
    if (bestSize == 0 || size < bestSize) best = axes, bestSize = size;
  }
  if (bestSize == 0) return std::nullopt;
  const Centred centring = centringOf(best);
  if (centring != Centred::P && centring != Centred::I) return std::nullopt;
  return Setting{centring == Centred::P ? BravaisType::tP : BravaisType::tI, rightHanded(best)};
}

// c along the 6-fold, a the shortest lattice vector perpendicular to it,
// b = g^2(a) at 120 degrees.
std::optional<Setting> hexagonal(const GroupTable& table, Mask group, const Metric& metric) {
  const int sixFoldAt = lowestBit(table.ofTrace(group, 2));
  const IntMatrix& sixFold = table.rotation(sixFoldAt);
  const Vector& c = table.axis(sixFoldAt);
  const auto plane = planeBasis(sixFold, 6, metric);
  if (!plane) return std::nullopt;
  const Vector a = plane->first;
  const IntMatrix axes = axesOf(a, times(times(a, sixFold), sixFold), c);
  if (centringOf(axes) != Centred::P) return std::nullopt;
  return Setting{BravaisType::hP, rightHanded(axes)};
}

// Hexagonal axes of the rhombohedral lattice (R -3 2/m: the 2-folds lie
// along a, b and a + b): c along the 3-fold, a along a 2-fold, b = g(a) or
// g^2(a). Of the signs and the two choices of b, the right-handed obverse
// setting (lattice points at 2/3 1/3 1/3 and 1/3 2/3 2/3) is taken; the
// reverse one differs by a half turn about c, which is no lattice rotation.
std::optional<Setting> rhombohedral(const GroupTable& table, Mask group, const Metric&) {
  const int threeFoldAt = lowestBit(table.ofTrace(group, 0));
  const IntMatrix& threeFold = table.rotation(threeFoldAt);
  const Vector& c = table.axis(threeFoldAt);
  const Vector& a = table.axis(lowestBit(table.ofTrace(group, -1)));
  for (const Vector& b : {times(a, threeFold), times(times(a, threeFold), threeFold)})
    for (int sign : {1, -1})
      for (int flip : {1, -1}) {
        const Vector fa = flip > 0 ? a : negated(a), fb = flip > 0 ? b : negated(b), fc = sign > 0 ? c : negated(c);
        const IntMatrix axes = axesOf(fa, fb, fc);
        if (determinant(axes) == 3 && centringOf(axes) == Centred::Obverse) return Setting{BravaisType::hR, axes};
      }
  return std::nullopt;
}

std::optional<Setting> cubic(const GroupTable& table, Mask group, const Metric&) {
  const Axes distinct = distinctAxes(table, table.ofTrace(group, 1));
  if (distinct.count != 3) return std::nullopt;
  const auto& axes = distinct.axis;
  const IntMatrix cell = rightHanded(axesOf(axes[0], axes[1], axes[2]));
  switch (centringOf(cell)) {
    case Centred::P:
      return Setting{BravaisType::cP, cell};
    case Centred::I:
      return Setting{BravaisType::cI, cell};
    case Centred::F:
      return Setting{BravaisType::cF, cell};
    default:
      return std::nullopt;
  }
}

// The setting of a holohedry subgroup (the subgroups the candidates try
// hold the rotations each type's setting looks for: a four-fold for 422,
// a six-fold for 622, a three-fold and a two-fold for 32).
std::optional<Setting> settingOf(const GroupTable& table, Mask group, const TolerantG6& niggli) {
  const Metric metric(niggli);
  switch (countOf(group)) {
    case 1:
      return Setting{BravaisType::aP, IntMatrix::identity()};
    case 2:
      return monoclinic(table, lowestBit(table.ofTrace(group, -1)), metric);
    case 4:
      return orthorhombic(table, group, metric);
    case 6:
      return rhombohedral(table, group, metric);
    case 8:
      return tetragonal(table, group, metric);
    case 12:
      return hexagonal(table, group, metric);
    case 24:
      return cubic(table, group, metric);
    default:
      return std::nullopt;
  }
}

}  // namespace

std::string_view symbolOf(BravaisType type) {
  static constexpr std::string_view kSymbols[] = {"aP", "mP", "mC", "oP", "oC", "oI", "oF",
                                                  "tP", "tI", "hP", "hR", "cP", "cI", "cF"};
  return kSymbols[static_cast<int>(type)];
}

std::string_view nameOf(CrystalFamily family) {
  static constexpr std::string_view kNames[] = {"triclinic",  "monoclinic", "orthorhombic",
                                                "tetragonal", "hexagonal",  "cubic"};
  return kNames[static_cast<int>(family)];
}

CrystalFamily familyOf(BravaisType type) {
  switch (type) {
    case BravaisType::aP: return CrystalFamily::Triclinic;
    case BravaisType::mP:
    case BravaisType::mC: return CrystalFamily::Monoclinic;
    case BravaisType::oP:
    case BravaisType::oC:
    case BravaisType::oI:
    case BravaisType::oF: return CrystalFamily::Orthorhombic;
    case BravaisType::tP:
    case BravaisType::tI: return CrystalFamily::Tetragonal;
    case BravaisType::hP:
    case BravaisType::hR: return CrystalFamily::Hexagonal;
    case BravaisType::cP:
    case BravaisType::cI:
    case BravaisType::cF: return CrystalFamily::Cubic;
  }
  return CrystalFamily::Triclinic;
}

int rotationOrderOf(BravaisType type) {
  switch (type) {
    case BravaisType::hR: return 6;
    case BravaisType::hP: return 12;
    default: break;
  }
  static constexpr int kByFamily[] = {1, 2, 4, 8, 12, 24};
  return kByFamily[static_cast<int>(familyOf(type))];
}

namespace {

// The lattice rotations turn one conventional setting into the others of
// the same cell: the axes C R for every R of the group, R in the Niggli
// axes. Of these the one nearest to the axes as entered is taken, so that a
// deck that gives the conventional cell gets the identity back; of equally
// near ones, the one whose matrix from the input is last in the
// lexicographic order of its entries (an axis kept as entered, +1, before
// one reversed, -1). Both rules are on integers, so the
// choice is the same whichever setting of the orbit the search started
// from, and so whatever rounding chose that start. The numerators of
// (C R) N are those of C (R N), integers either way, with R N formed once
// in the table; C R itself only for the one taken.
IntMatrix nearestToInput(const IntMatrix& axes, const GroupTable& table, Mask group,
                         const RationalMatrix& niggliFromInput) {
  // The group holds the identity, which gives the axes as found: two
  // settings of one distance and one matrix from the input are one setting,
  // so the order the group is searched in, from none, leaves no trace.
  int bestAt = -1;
  std::array<std::array<int, 3>, 3> bestNumerators{};
  long long bestDistance = std::numeric_limits<long long>::max();
  // The distance of a setting is the sum of |(C R N)(i,j) - I(i,j)| times
  // N's denominator, an integer (N not brought to lowest terms, so that
  // every setting compares over the same denominator). Entry by entry, a
  // setting whose entries so far are already farther than the best is
  // left: the rest of its sum can only add to it.
  const int denominator = niggliFromInput.denominator;
  for (Mask b = group; b; b &= b - 1) {
    const int k = lowestBit(b);
    const IntMatrix& f = table.fromInput(k);
    std::array<std::array<int, 3>, 3> numerators;
    long long d = 0;  // nine entries of int each
    for (int e = 0; e < 9 && d <= bestDistance; ++e) {
      const int i = e / 3, j = e % 3;
      const long long n = static_cast<long long>(axes.m[i][0]) * f.m[0][j] +
                          static_cast<long long>(axes.m[i][1]) * f.m[1][j] +
                          static_cast<long long>(axes.m[i][2]) * f.m[2][j];
      numerators[i][j] = narrowed(n);
      d += std::abs(n - (i == j ? denominator : 0));
    }
    if (d > bestDistance) continue;
    if (d < bestDistance || numerators > bestNumerators) bestAt = k, bestDistance = d, bestNumerators = numerators;
  }
  return bestAt < 0 ? axes : axes * table.rotation(bestAt);
}

}  // namespace

namespace {

// (1/n) sum of R G R^T over the group, G the Niggli metric: a metric that
// every rotation of the group keeps exactly, up to rounding, and the
// nearest such metric to G (the average is the projection onto the
// metrics the group keeps). Summed in the order of the rotations.
TolerantG6 symmetrisedForm(const GroupTable& table, Mask group) {
  TolerantG6 sum;
  for (Mask b = group; b; b &= b - 1) {
    const TolerantG6& t = table.moved(lowestBit(b));
    sum.A += t.A, sum.B += t.B, sum.C += t.C, sum.xi += t.xi, sum.eta += t.eta, sum.zeta += t.zeta;
  }
  const double n = static_cast<double>(countOf(group));
  return {sum.A / n, sum.B / n, sum.C / n, sum.xi / n, sum.eta / n, sum.zeta / n};
}

// The type's equal lengths and fixed angles set exactly on the
// conventional cell of `form`, which has them up to rounding: the cell of
// cellOf(form) with only the parameters that are kept formed (an angle
// that is set is not worked out first).
TolerantCell imposed(const TolerantG6& form, BravaisType type) {
  const CrystalFamily family = familyOf(type);
  TolerantCell c;
  c.a = std::sqrt(form.A), c.b = std::sqrt(form.B), c.c = std::sqrt(form.C);  // as cellOf forms them
  if (family == CrystalFamily::Monoclinic) c.beta = acosDeg(form.eta / (2 * c.a * c.c));
  switch (family) {
    case CrystalFamily::Cubic: {
      const double a = (c.a + c.b + c.c) / 3;
      return {a, a, a, 90, 90, 90};
    }
    case CrystalFamily::Tetragonal: {
      const double a = (c.a + c.b) / 2;
      return {a, a, c.c, 90, 90, 90};
    }
    case CrystalFamily::Hexagonal: {
      const double a = (c.a + c.b) / 2;
      return {a, a, c.c, 90, 90, 120};
    }
    case CrystalFamily::Orthorhombic:
      return {c.a, c.b, c.c, 90, 90, 90};
    case CrystalFamily::Monoclinic:
      return {c.a, c.b, c.c, 90, c.beta, 90};
    case CrystalFamily::Triclinic:
      break;
  }
  return cellOf(form);
}

// g6Of(cell) of a cell from imposed(): the cosines of its set angles are
// known, cosDeg(90) exactly 0 and cosDeg(120) formed once, so only a
// monoclinic beta or a triclinic cell takes cosDeg; the terms are g6Of's.
TolerantG6 g6OfImposed(const TolerantCell& cell, BravaisType type) {
  static const double kCos120 = cosDeg(120.0);
  std::array<double, 3> cosines{0.0, 0.0, 0.0};
  switch (familyOf(type)) {
    case CrystalFamily::Triclinic:
      return g6Of(cell);
    case CrystalFamily::Monoclinic:
      cosines[1] = cosDeg(cell.beta);
      break;
    case CrystalFamily::Hexagonal:
      cosines[2] = kCos120;
      break;
    default:
      break;
  }
  return g6OfCosines(cell, cosines);
}

// The largest |p - s| / e over the six parameters; an exact match counts 0.
double misfitOf(const TolerantCell& p, const TolerantCell& s, const TolerantErrors& e) {
  const double d[6] = {p.a - s.a, p.b - s.b, p.c - s.c, p.alpha - s.alpha, p.beta - s.beta, p.gamma - s.gamma};
  const double l[6] = {e.a, e.b, e.c, e.alpha, e.beta, e.gamma};
  double worst = 0;
  for (int i = 0; i < 6; ++i) {
    const double x = std::abs(d[i]);
    if (x > 0) worst = std::max(worst, l[i] > 0 ? x / l[i] : std::numeric_limits<double>::infinity());
  }
  return worst;
}

// The largest obliquity of the subgroup's two-folds.
double deviationOf(const GroupTable& table, Mask group) {
  double worst = 0;
  for (Mask b = group & table.halfTurns(); b; b &= b - 1) worst = std::max(worst, table.obliquity(lowestBit(b)));
  return worst;
}

// A candidate with its subgroup; its rotations are listed once it is kept.
struct Row {
  LatticeCandidate candidate;
  Mask group = 0;
};

// The row of each type so far, by its code.
using RowsByType = std::array<std::optional<Row>, static_cast<size_t>(BravaisType::cF) + 1>;

// Whether a row of `type` and `deviation` cannot replace the one there:
// betterOfItsType puts a row within the errors before any that is not, and
// of two within them the smaller deviation first, so against a row within
// the errors of smaller deviation it loses whatever its misfit.
bool beaten(const RowsByType& byType, BravaisType type, double deviation) {
  const std::optional<Row>& same = byType[static_cast<size_t>(type)];
  return same && same->candidate.withinErrors && same->candidate.deviation < deviation;
}

// The types settingOf can give a subgroup of n rotations.
struct Types {
  std::array<BravaisType, 4> type;
  size_t count = 0;
  const BravaisType* begin() const { return type.data(); }
  const BravaisType* end() const { return type.data() + count; }
};
Types typesOfOrder(int n) {
  using enum BravaisType;
  switch (n) {
    case 1: return {{aP}, 1};
    case 2: return {{mP, mC}, 2};
    case 4: return {{oP, oC, oI, oF}, 4};
    case 6: return {{hR}, 1};
    case 8: return {{tP, tI}, 2};
    case 12: return {{hP}, 1};
    case 24: return {{cP, cI, cF}, 3};
    default: return {};
  }
}

// The subgroup's row, or none when it has no setting or its row could not
// replace the one of its type in `byType` (then the work of its cell and
// misfit is left out: the row would be dropped).
std::optional<Row> candidateOf(const GroupTable& table, Mask group, const TolerantCell& input,
                               const TolerantErrors& floored, const RationalMatrix& niggliFromInput,
                               const RowsByType& byType) {
  const double deviation = deviationOf(table, group);
  const auto types = typesOfOrder(countOf(group));
  if (std::all_of(types.begin(), types.end(), [&](BravaisType t) { return beaten(byType, t, deviation); }))
    return std::nullopt;
  const TolerantG6 symmetric = symmetrisedForm(table, group);
  const std::optional<Setting> setting = settingOf(table, group, symmetric);
  if (!setting || beaten(byType, setting->type, deviation)) return std::nullopt;
  Row row;
  row.group = group;
  LatticeCandidate& c = row.candidate;
  c.type = setting->type;
  c.conventionalFromNiggli = nearestToInput(setting->axes, table, group, niggliFromInput);
  c.conventionalFromInput = rationalOf(c.conventionalFromNiggli) * niggliFromInput;
  c.symmetrised = imposed(transformed(symmetric, c.conventionalFromNiggli), c.type);
  // the symmetrised cell on the deck's own axes, parameter by parameter
  // against the deck's cell
  const TolerantCell onInputAxes = cellOf(transformed(g6OfImposed(c.symmetrised, c.type), inverseOverDeterminant(c.conventionalFromInput)));
  c.misfit = misfitOf(input, onInputAxes, floored);
  c.withinErrors = c.misfit <= 1;
  c.deviation = deviation;
  return row;
}

// Whether the subgroup is the rotation group of a lattice holohedry
// (isHolohedryGroup), by its counts of each order.
bool isHolohedry(const GroupTable& table, Mask group) {
  return isHolohedryGroup(countOf(group), countOf(table.ofTrace(group, -1)),
                          countOf(table.ofTrace(group, 0)), countOf(table.ofTrace(group, 1)),
                          countOf(table.ofTrace(group, 2)));
}

// The subgroups of the lattice group that are holohedry groups. Each is
// generated by its two-folds: the dihedral ones (222, 32, 422, 622) by two
// of them, 2 by one, and 432, the only one that needs three, is of order
// 24 and so can only be the whole group. The whole group, the groups of
// one and of two of its two-folds, and the trivial (triclinic) group hold
// them all; each is listed once, where it is first met in that order.
struct Subgroups {
  std::array<Mask, 2 + kLargestGroup + kLargestGroup * (kLargestGroup - 1) / 2> group;
  size_t count = 0;
};
Subgroups holohedrySubgroups(GroupTable& table) {
  Subgroups out;
  out.group[out.count++] = bit(table.identity());
  const auto add = [&](Mask g) {  // a set met before is not counted again
    if (g == 0 || std::find(out.group.begin(), out.group.begin() + out.count, g) != out.group.begin() + out.count)
      return;
    if (isHolohedry(table, g)) out.group[out.count++] = g;
  };
  add(table.all());
  int halfTurns[kLargestGroup];
  int n = 0;
  for (Mask b = table.halfTurns(); b; b &= b - 1) halfTurns[n++] = lowestBit(b);
  for (int i = 0; i < n; ++i) {
    add(table.dihedral(halfTurns[i], halfTurns[i]));
    for (int j = i + 1; j < n; ++j) add(table.dihedral(halfTurns[i], halfTurns[j]));
  }
  return out;
}

// Of two candidates of one type, the row kept: within the errors first,
// then the smaller deviation, then the smaller misfit.
bool betterOfItsType(const LatticeCandidate& x, const LatticeCandidate& y) {
  if (x.withinErrors != y.withinErrors) return x.withinErrors;
  if (x.deviation != y.deviation) return x.deviation < y.deviation;
  if (x.misfit != y.misfit) return x.misfit < y.misfit;
  return x.conventionalFromInput.numerator > y.conventionalFromInput.numerator;
}

// The order of the rows: the higher symmetry (more rotations) first, then
// the smaller deviation, then the smaller misfit.
bool rowBefore(const LatticeCandidate& x, const LatticeCandidate& y) {
  const int ox = rotationOrderOf(x.type), oy = rotationOrderOf(y.type);
  if (ox != oy) return ox > oy;
  if (x.deviation != y.deviation) return x.deviation < y.deviation;
  if (x.misfit != y.misfit) return x.misfit < y.misfit;
  return static_cast<int>(x.type) > static_cast<int>(y.type);
}

}  // namespace

std::vector<LatticeCandidate> latticeCandidates(const TolerantCell& input, const TolerantErrors& errors,
                                                const TolerantNiggliReduction& niggli, const RationalMatrix& niggliFromInput,
                                                CandidateRows rows) {
  const TolerantErrors floored = flooredErrors(errors, input);
  std::vector<double> obliquities;
  const std::vector<IntMatrix> lattice = latticeGroupWithin(niggli.form, kLatticeMaxDelta, obliquities);
  GroupTable table(lattice, obliquities, niggli.form, niggliFromInput);
  RowsByType byType;
  // Weighs a subgroup; whether its row is within the errors.
  const auto weigh = [&](Mask group) {
    std::optional<Row> row = candidateOf(table, group, input, floored, niggliFromInput, byType);
    if (!row) return false;
    const bool within = row->candidate.withinErrors;
    std::optional<Row>& same = byType[static_cast<size_t>(row->candidate.type)];
    if (!same || betterOfItsType(row->candidate, same->candidate)) same = std::move(row);
    return within;
  };
  // The subgroups from the most rotations down, order by order (a holohedry
  // group has 24, 12, 8, 6, 4, 2 or 1), and of one order in the order they
  // were listed in. Every subgroup of a type has the type's number of
  // rotations, and a row is weighed only against the row of its own type
  // (candidateOf, betterOfItsType), so each type's subgroups are met in the
  // order they were listed in and its row is the same whichever order the
  // types are taken in. Once the rows of one order hold one within the
  // errors, the answer is among them (the rows are ordered by rotation
  // count first, rowBefore), and ToAnswer stops.
  //
  // The whole group comes first: it is the one subgroup of its order (a
  // proper subgroup has fewer rotations), and the answer of most cells, so
  // ToAnswer then lists no subgroups at all.
  const Mask whole = table.all();
  const int wholeOrder = countOf(whole);
  const bool answered = isHolohedry(table, whole) && weigh(whole);
  if (rows == CandidateRows::All || !answered) {
    const Subgroups subgroups = holohedrySubgroups(table);
    std::array<int, subgroups.group.size()> orders;
    for (size_t i = 0; i < subgroups.count; ++i) orders[i] = countOf(subgroups.group[i]);
    static constexpr int kOrders[] = {24, 12, 8, 6, 4, 2, 1};
    for (const int order : kOrders) {
      if (order >= wholeOrder) continue;  // the whole group, weighed above
      bool within = false;  // a row of this order within the errors
      for (size_t i = 0; i < subgroups.count; ++i)
        if (orders[i] == order) within = weigh(subgroups.group[i]) || within;
      if (rows == CandidateRows::ToAnswer && within) break;
    }
  }
  std::vector<LatticeCandidate> best;
  best.reserve(byType.size());
  for (std::optional<Row>& row : byType) {
    if (!row) continue;
    row->candidate.rotations.reserve(static_cast<size_t>(countOf(row->group)));
    for (Mask b = row->group; b; b &= b - 1) row->candidate.rotations.push_back(table.rotation(lowestBit(b)));
    best.push_back(std::move(row->candidate));
  }
  // one row of each type, so the order is total and the sort's own order
  // of equal rows never arises
  std::sort(best.begin(), best.end(), rowBefore);
  return best;
}

std::optional<BravaisLattice> bravaisLatticeOf(const TolerantCell& input, Centring centring,
                                               const TolerantErrors& errors, MatchCount count, CandidateRows rows) {
  BravaisLattice out;
  const RationalMatrix toPrimitive = primitiveFromCentred(centring);
  out.niggli = tolerantNiggli(transformed(input, toPrimitive));
  if (!out.niggli.converged) return std::nullopt;
  try {
    out.niggliFromInput = rationalOf(out.niggli.fromInput) * toPrimitive;
    out.candidates = latticeCandidates(input, errors, out.niggli, out.niggliFromInput, rows);
  } catch (const EntryOverflow&) {
    return std::nullopt;  // its changes of basis leave the integers: it does not reduce
  }
  const auto answer = std::find_if(out.candidates.begin(), out.candidates.end(),
                                   [](const LatticeCandidate& c) { return c.withinErrors; });
  if (answer == out.candidates.end()) return std::nullopt;  // aP, the cell itself, always fits
  out.type = answer->type;
  out.family = familyOf(answer->type);
  out.conventionalFromNiggli = answer->conventionalFromNiggli;
  out.conventionalFromInput = answer->conventionalFromInput;
  out.conventional = cellOf(transformed(out.niggli.form, out.conventionalFromNiggli));
  out.symmetrised = answer->symmetrised;
  out.rotations.rotations = answer->rotations;
  if (count == MatchCount::Formed) out.rotations.matchedWithinErrors = cellPreservingCount(out.niggli.cell, errors, 1);
  return out;
}

}  // namespace cellan::lattice
