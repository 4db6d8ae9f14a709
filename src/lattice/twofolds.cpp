// Le Page's two-fold axes of a reduced cell and the group they generate.
#include "cellan/lattice/twofolds.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <numeric>
#include <stdexcept>

#include "cellan/bit_cast.hpp"
#include "cellan/lattice/degrees.hpp"

namespace cellan::lattice {

namespace {

using Vector = std::array<int, 3>;
double quadratic(const Metric& g, const Vector& x) {
  double s = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) s += x[i] * g[i][j] * x[j];
  return s;
}

Vector cross(const Vector& x, const Vector& y) {
  return {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
}

bool isZero(const Vector& x) { return x[0] == 0 && x[1] == 0 && x[2] == 0; }

// A nonzero vector orthogonal to the three given ones, which span a plane:
// the first nonzero cross product of two of them.
Vector normalOf(const Vector (&v)[3]) {
  for (int j = 0; j < 3; ++j)
    for (int k = j + 1; k < 3; ++k) {
      const Vector x = cross(v[j], v[k]);
      if (!isZero(x)) return x;
    }
  return {0, 0, 0};
}

bool isHalfTurn(const IntMatrix& r) {
  return r.m[0][0] + r.m[1][1] + r.m[2][2] == -1 && determinant(r) == 1 && r * r == IntMatrix::identity();
}

}  // namespace

namespace {

// The direct axis u (u (r - I) = 0, orthogonal to the columns of r - I)
// and the reciprocal axis h ((r - I) h = 0, orthogonal to its rows).
struct Axes {
  Vector u, h;
};
Axes axesOf(const IntMatrix& r) {
  Vector columns[3], rows[3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int x = r.m[i][j] - (i == j ? 1 : 0);
      columns[j][i] = x;
      rows[i][j] = x;
    }
  return {normalOf(columns), normalOf(rows)};
}

double cosineOf(const Metric& g, const Metric& inverse, const Axes& axes) {
  const Vector& u = axes.u;
  const Vector& h = axes.h;
  const double uh = std::abs(static_cast<double>(u[0] * h[0] + u[1] * h[1] + u[2] * h[2]));
  return uh / std::sqrt(quadratic(g, u) * quadratic(inverse, h));
}

double obliquity(const Metric& g, const Metric& inverse, const Axes& axes) {
  const double cosine = cosineOf(g, inverse, axes);
  if (cosine > 1 - 1e-10) return 0;
  return acosDeg(cosine);
}

struct HalfTurn {
  IntMatrix rotation;
  Axes axes;
  int uh;               // |u.h|, 1 or 2
  size_t uAt, hAt;      // u and h in smallVectors()
  // Whether axesOf(rotation) gives +-u and +-h, so that obliquity() forms
  // the very cosine that twoFoldsWithin tests (each term of quadratic() of
  // -x is that of x, and |u.h| keeps no sign); it may give a multiple.
  bool axesListed = false;
};

// The primitive integer vectors with entries -2..2, in odometer order:
// the 124 nonzero rows less the 26 whose entries are all even.
constexpr size_t kSmallVectors = 98;
const std::vector<Vector>& smallVectors() {
  static const std::vector<Vector> list = [] {
    std::vector<Vector> small;
    for (int x = -2; x <= 2; ++x)
      for (int y = -2; y <= 2; ++y)
        for (int z = -2; z <= 2; ++z)
          if (std::gcd(std::gcd(x, y), z) == 1) small.push_back({x, y, z});
    return small;
  }();
  return list;
}

// The list is symmetric under negation, and negation reverses the
// odometer order, so -v stands at kSmallVectors - 1 - (the place of v); the
// first half are the vectors whose first nonzero entry is negative, the
// second half their negatives.
constexpr size_t kHalf = kSmallVectors / 2;

// The second half as doubles, entry by entry (exact), one array per entry,
// so that their squared lengths are formed side by side.
struct SmallEntries {
  std::array<double, kHalf> x, y, z;
};
const SmallEntries& smallEntries() {
  static const SmallEntries entries = [] {
    SmallEntries e;
    const std::vector<Vector>& small = smallVectors();
    if (small.size() != kSmallVectors) throw std::logic_error("the small vectors are not 98");
    for (size_t i = 0; i < kSmallVectors; ++i)
      if (small[kSmallVectors - 1 - i] != Vector{-small[i][0], -small[i][1], -small[i][2]})
        throw std::logic_error("the small vectors are not in pairs");
    for (size_t i = 0; i < kHalf; ++i)
      e.x[i] = small[kHalf + i][0], e.y[i] = small[kHalf + i][1], e.z[i] = small[kHalf + i][2];
    return e;
  }();
  return entries;
}

// quadratic(g, v) of every small vector v: the same nine terms x_i g_ij x_j
// added in the same order from 0, each lane the operations of one call.
// Each term of -v is that of v, (-x g) (-y) = (x g) y exactly, so the
// first half copies the second.
void quadraticsOf(const Metric& g, std::array<double, kSmallVectors>& out) {
  const SmallEntries& e = smallEntries();
  const double g00 = g[0][0], g01 = g[0][1], g02 = g[0][2], g10 = g[1][0], g11 = g[1][1], g12 = g[1][2],
               g20 = g[2][0], g21 = g[2][1], g22 = g[2][2];
  for (size_t i = 0; i < kHalf; ++i) {
    const double x = e.x[i], y = e.y[i], z = e.z[i];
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
    out[kHalf + i] = s;
  }
  for (size_t i = 0; i < kHalf; ++i) out[kHalf - 1 - i] = out[kHalf + i];
}

// The half turns r = 2 h^T u / (u.h) - I for primitive u, h with entries
// -2..2 and u.h of 1 or 2 (then r is an integer matrix): u r = u,
// r h^T = h^T, and x r = -x for the rows x with x.h = 0, the lattice plane
// perpendicular to the axis. A half turn fixes its axis u up to sign and h
// likewise, so with u's first nonzero entry positive (u in the second half
// of the small vectors) and u.h > 0 each is made once. The same for every
// cell, so listed once.
const std::vector<HalfTurn>& halfTurnCandidates() {
  static const std::vector<HalfTurn> list = [] {
    const std::vector<Vector>& small = smallVectors();
    const auto positive = [](const Vector& v) { return v[0] > 0 || (v[0] == 0 && (v[1] > 0 || (v[1] == 0 && v[2] > 0))); };
    std::vector<HalfTurn> out;
    for (size_t i = 0; i < small.size(); ++i) {
      const Vector& u = small[i];
      if (!positive(u)) continue;
      for (size_t j = 0; j < small.size(); ++j) {
        const Vector& h = small[j];
        const int uh = u[0] * h[0] + u[1] * h[1] + u[2] * h[2];
        if (uh != 1 && uh != 2) continue;
        IntMatrix r;
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) r.m[i][j] = 2 * h[i] * u[j] / uh - (i == j ? 1 : 0);
        if (!isHalfTurn(r)) continue;
        const Axes found = axesOf(r);
        const auto same = [](const Vector& x, const Vector& y) {
          return x == y || x == Vector{-y[0], -y[1], -y[2]};
        };
        out.push_back({r, {u, h}, uh, i, j, same(found.u, u) && same(found.h, h)});
      }
    }
    return out;
  }();
  return list;
}

// What the test of a candidate's bound reads, apart from the rest, so that
// the pass over the thousand candidates stays within a few cache lines:
// the place of h and u.h of each, and the run of each u (the candidates
// come by u, halfTurnCandidates' outer loop), candidates start[i] to
// start[i + 1] - 1 for u the small vector kHalf + i.
// 49 u by the h of u.h 1 or 2 each: 1065, every one a half turn.
constexpr size_t kHalfTurnCount = 1065;
// And the same by the pair: uhOf[i][j] is u.h of the candidate of u the
// small vector kHalf + i and h the small vector j, 0 for none, and at[i][j]
// its place in halfTurnCandidates(), -1 for none.
struct CandidateKeys {
  std::vector<std::uint8_t> hAt, uh;
  std::array<std::uint16_t, kHalf + 1> start{};
  std::array<std::array<std::uint8_t, kSmallVectors>, kHalf> uhOf{};
  std::array<std::array<std::int16_t, kSmallVectors>, kHalf> at;
};
const CandidateKeys& candidateKeys() {
  static const CandidateKeys keys = [] {
    CandidateKeys out;
    const std::vector<HalfTurn>& list = halfTurnCandidates();
    if (list.size() != kHalfTurnCount) throw std::logic_error("the half turns of small axes are not 1065");
    for (const HalfTurn& t : list) {
      out.hAt.push_back(static_cast<std::uint8_t>(t.hAt));
      out.uh.push_back(static_cast<std::uint8_t>(t.uh));
    }
    for (auto& row : out.at) row.fill(-1);
    for (size_t k = 0; k < list.size(); ++k) {
      out.uhOf[list[k].uAt - kHalf][list[k].hAt] = static_cast<std::uint8_t>(list[k].uh);
      out.at[list[k].uAt - kHalf][list[k].hAt] = static_cast<std::int16_t>(k);
    }
    for (size_t i = 0, k = 0; i <= kHalf; ++i) {
      while (k < list.size() && list[k].uAt < kHalf + i) ++k;
      out.start[i] = static_cast<std::uint16_t>(k);
    }
    return out;
  }();
  return keys;
}

// The least of the values that are not NaN (infinity for none), in four
// running minima so that the comparisons overlap.
template <size_t N>
double leastOf(const double* values) {
  double least[4] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  size_t i = 0;
  for (; i + 4 <= N; i += 4)
    for (size_t lane = 0; lane < 4; ++lane) least[lane] = values[i + lane] < least[lane] ? values[i + lane] : least[lane];
  for (size_t lane = 0; i < N; ++i, ++lane) least[lane] = values[i] < least[lane] ? values[i] : least[lane];
  const double a = least[0] < least[1] ? least[0] : least[1], b = least[2] < least[3] ? least[2] : least[3];
  return a < b ? a : b;
}

// cosDeg(kLatticeMaxDelta), the one tolerance the lattice layer asks for.
double cosineOfMaxDelta(double maxDelta) {
  static const double atMaxDelta = cosDeg(kLatticeMaxDelta);
  return maxDelta == kLatticeMaxDelta ? atMaxDelta : cosDeg(maxDelta);
}

}  // namespace

double obliquityOf(const TolerantG6& form, const IntMatrix& r) {
  const Metric g = metricOf(form);
  return obliquity(g, inverseOf(g), axesOf(r));
}

namespace {

// A two-fold found, with its place in halfTurnCandidates().
struct FoundTwoFold {
  TwoFold twoFold;
  std::int16_t at;
};

// twoFoldsWithin, each with its place.
std::vector<FoundTwoFold> foundTwoFolds(const TolerantG6& reduced, double maxDelta) {
  const Metric g = metricOf(reduced);
  const Metric inverse = inverseOf(g);
  // The obliquity only of the axes whose cosine can be within maxDelta (a
  // margin of 1e-12 above the rounding of either cosine); the comparison
  // of the angle decides.
  const double least = cosineOfMaxDelta(maxDelta) - 1e-12;
  // |u|^2 and |h|^2 of every small vector, formed once
  std::array<double, kSmallVectors> direct, reciprocal;
  quadraticsOf(g, direct);
  quadraticsOf(inverse, reciprocal);
  // The cosine uh / sqrt(|u|^2 |h|^2) is at least `least` only when
  // |u|^2 |h|^2 is at most (uh / least)^2; the square root and the
  // division round by 2^-53 each, so a product above that bound by a
  // factor 1 + 1e-9 fails the test below for certain and is passed over
  // without them (a NaN product is tested, and fails; a tolerance of 90
  // degrees or more, least <= 0, passes every product).
  const double kAll = std::numeric_limits<double>::infinity();
  const double bound[3] = {0, least > 0 ? (1 / least) * (1 / least) * (1 + 1e-9) : kAll,
                           least > 0 ? (2 / least) * (2 / least) * (1 + 1e-9) : kAll};
  // The cosine tested is the one obliquity() forms: |u.h| is uh, and
  // quadratic(g, u) and quadratic(inverse, h) are direct[uAt] and
  // reciprocal[hAt], the same terms in the same order.
  //
  // Every h is a small vector, of |h|^2 at least the least of them, and
  // when all |u|^2 and |h|^2 that are not NaN are positive, multiplying by
  // one of them keeps the order of the others in rounding (a rounded
  // product of positive numbers does not fall as a factor grows). So when
  // |u|^2 times the least |h|^2 is above the larger bound, every product
  // of that u is too, and it is passed over (a NaN too, whose products are
  // NaN); and the same for an h. The others' h are put in bins of their
  // |h|^2 by its bits above the lowest 50 (exponent and two bits of the
  // fraction: a quarter of an octave each), counted from the bin of the
  // least: the bits of positive doubles rise with them, so the double of a
  // bin's bits, the bits below cleared, is at most every |h|^2 in that bin
  // and in the later ones (the last takes all beyond it), and a u's walk
  // over the bins ends at the first whose double times |u|^2 lies above
  // the larger bound. The products met are tested without a branch
  // (which pass is as good as unforeseeable), the candidates within their
  // bound set aside, and the few that are take the cosine. A NaN product,
  // which the cosine test would fail, is not set aside. Without positive
  // lengths (a flat or broken metric) every candidate is tested.
  const double leastReciprocal = leastOf<kSmallVectors>(reciprocal.data());
  const double leastDirect = leastOf<kHalf>(direct.data() + kHalf);
  const CandidateKeys& keys = candidateKeys();
  // candidate places, or i * 128 + j when ordered; each pair is written to
  // the slot after the last kept, so one more than the candidates
  std::array<std::uint16_t, kHalfTurnCount + 1> within;
  size_t withinCount = 0;
  const bool ordered = leastDirect > 0 && leastReciprocal > 0;
  if (ordered) {
    constexpr int kBinShift = 50;
    constexpr size_t kBins = 32;
    const auto binBits = [](double x) { return cellan::bit_cast<std::uint64_t>(x) >> kBinShift; };
    const std::uint64_t firstBin = binBits(leastReciprocal);
    std::array<std::uint8_t, kSmallVectors> binOf;
    std::array<std::uint8_t, kBins + 1> binStart{};
    for (size_t j = 0; j < kSmallVectors; ++j) {
      const bool kept = leastDirect * reciprocal[j] <= bound[2];
      const std::uint64_t bin = binBits(reciprocal[j]) - firstBin;
      binOf[j] = kept ? static_cast<std::uint8_t>(bin < kBins - 1 ? bin : kBins - 1) : static_cast<std::uint8_t>(kBins);
      ++binStart[binOf[j]];
    }
    for (size_t b = 0, sum = 0; b <= kBins; ++b) {  // counts to starts
      const size_t count = binStart[b];
      binStart[b] = static_cast<std::uint8_t>(sum);
      sum += count;
    }
    std::array<std::uint8_t, kSmallVectors> inBins;  // the kept h, bin by bin
    std::array<std::uint8_t, kBins + 1> next = binStart;
    for (size_t j = 0; j < kSmallVectors; ++j) inBins[next[binOf[j]]++] = static_cast<std::uint8_t>(j);
    std::array<double, kBins> binLeast;
    for (size_t b = 0; b < kBins; ++b) binLeast[b] = cellan::bit_cast<double>((firstBin + b) << kBinShift);
    const double pairBound[3] = {-1, bound[1], bound[2]};  // no pair: u.h 0, which no product passes
    for (size_t i = 0; i < kHalf; ++i) {
      const double lengthU = direct[kHalf + i];
      if (!(lengthU * leastReciprocal <= bound[2])) continue;
      const auto& uh = keys.uhOf[i];
      for (size_t b = 0; b < kBins && binStart[b] < binStart[kBins]; ++b) {
        if (lengthU * binLeast[b] > bound[2]) break;
        for (size_t at = binStart[b]; at < binStart[b + 1]; ++at) {
          const size_t j = inBins[at];
          const double product = lengthU * reciprocal[j];
          within[withinCount] = static_cast<std::uint16_t>(i << 7 | j);
          withinCount += product <= pairBound[uh[j]] ? 1 : 0;
        }
      }
    }
    for (size_t w = 0; w < withinCount; ++w)
      within[w] = static_cast<std::uint16_t>(keys.at[within[w] >> 7][within[w] & 0x7f]);
  } else {
    for (size_t i = 0; i < kHalf; ++i) {
      const double lengthU = direct[kHalf + i];
      for (size_t k = keys.start[i]; k < keys.start[i + 1]; ++k) {
        const double product = lengthU * reciprocal[keys.hAt[k]];
        within[withinCount] = static_cast<std::uint16_t>(k);
        withinCount += product <= bound[keys.uh[k]] ? 1 : 0;
      }
    }
  }
  std::vector<FoundTwoFold> out;
  out.reserve(withinCount);
  const std::vector<HalfTurn>& candidates = halfTurnCandidates();
  for (size_t w = 0; w < withinCount; ++w) {
    const size_t k = within[w];
    const HalfTurn& t = candidates[k];
    const double product = direct[t.uAt] * reciprocal[t.hAt];
    const double cosine = t.uh / std::sqrt(product);
    if (!(cosine >= least)) continue;
    const double delta = cosine > 1 - 1e-10 ? 0 : acosDeg(cosine);
    if (delta <= maxDelta) out.push_back({{t.rotation, delta}, static_cast<std::int16_t>(k)});
  }
  // in the order of obliquity and then of the matrices, which are distinct,
  // so the order the pairs were looked at in leaves no trace
  std::sort(out.begin(), out.end(), [](const FoundTwoFold& p, const FoundTwoFold& q) {
    const TwoFold& x = p.twoFold;
    const TwoFold& y = q.twoFold;
    return x.obliquity != y.obliquity ? x.obliquity < y.obliquity : x.rotation.m < y.rotation.m;
  });
  return out;
}

}  // namespace

std::vector<TwoFold> twoFoldsWithin(const TolerantG6& reduced, double maxDelta) {
  const std::vector<FoundTwoFold> found = foundTwoFolds(reduced, maxDelta);
  std::vector<TwoFold> out;
  out.reserve(found.size());
  for (const FoundTwoFold& f : found) out.push_back(f.twoFold);
  return out;
}

namespace {

// A matrix as one integer, for a quick membership test: each entry in four
// bits, offset by 8, when every entry lies in -8..7 (the rotations of a
// reduced cell have entries -1..1); none otherwise.
constexpr std::uint64_t kNoKey = ~std::uint64_t{0};
std::uint64_t keyOf(const IntMatrix& m) {
  std::uint64_t key = 0;
  for (const auto& row : m.m)
    for (int x : row) {
      if (x < -8 || x > 7) return kNoKey;
      key = key << 4 | static_cast<std::uint64_t>(x + 8);
    }
  return key;
}

}  // namespace

std::vector<IntMatrix> generatedGroup(const std::vector<IntMatrix>& generators, size_t cap) {
  std::vector<IntMatrix> set = {IntMatrix::identity()};
  std::vector<std::uint64_t> keys = {keyOf(IntMatrix::identity())};
  for (size_t k = 0; k < set.size(); ++k)
    for (const IntMatrix& g : generators) {
      const IntMatrix next = set[k] * g;
      const std::uint64_t key = keyOf(next);
      if (key == kNoKey) return {};  // no rotation of a lattice near a reduced cell
      if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
      if (set.size() == cap) return {};
      set.push_back(next);
      keys.push_back(key);
    }
  std::sort(set.begin(), set.end(), [](const IntMatrix& x, const IntMatrix& y) { return x.m < y.m; });
  return set;
}

std::vector<IntMatrix> latticeGroupWithin(const TolerantG6& reduced, double maxDelta) {
  std::vector<double> obliquities;
  return latticeGroupWithin(reduced, maxDelta, obliquities);
}

namespace {

// A group of at most 24 rotations (generatedGroup's cap) in fixed storage,
// each with its key.
constexpr size_t kLargestGroup = 24;
struct SmallGroup {
  UnsetArray<IntMatrix, kLargestGroup> element;
  std::array<std::uint64_t, kLargestGroup> key;
  size_t count = 0;
  bool contains(std::uint64_t k) const { return std::find(key.begin(), key.begin() + count, k) != key.begin() + count; }
};

// generatedGroup(generators) with its cap of 24, for `group` the closure of
// the first n - 1 generators and the last not in it, by Dimino's algorithm:
// the closure is the union of the right cosets group e, from e = the last
// generator, and then e = r s for every coset representative r and
// generator s whose product lies in no coset yet; when none is left, the
// union is closed under every generator, so it is the closure. Cosets are
// disjoint, so a new one is new as a whole and only its representative is
// looked up. generatedGroup gives the empty set when the closure holds more
// than 24 elements or one with an entry outside -8..7, which it forms; here
// the same is false. The elements are then sorted by their keys, which are
// distinct and in the lexicographic order of the matrices (entries -8..7,
// each in four bits offset by 8, row by row), so the order is
// generatedGroup's.
bool extendedBy(const SmallGroup& group, const IntMatrix* generators, size_t n, SmallGroup& set) {
  std::copy(group.element.data(), group.element.data() + group.count, set.element.data());
  std::copy(group.key.begin(), group.key.begin() + group.count, set.key.begin());
  set.count = group.count;
  const std::uint64_t identityKey = keyOf(IntMatrix::identity());
  const size_t identityAt =
      static_cast<size_t>(std::find(group.key.begin(), group.key.begin() + group.count, identityKey) - group.key.begin());
  std::array<std::uint8_t, kLargestGroup> representatives;  // places in `set`: e itself, the identity times e
  size_t representativeCount = 0;
  const auto addCoset = [&](const IntMatrix& e) {
    if (set.count + group.count > kLargestGroup) return false;
    representatives[representativeCount++] = static_cast<std::uint8_t>(set.count + identityAt);
    for (size_t h = 0; h < group.count; ++h) {
      const IntMatrix x = group.element[h] * e;
      const std::uint64_t key = keyOf(x);
      if (key == kNoKey) return false;  // no rotation of a lattice near a reduced cell
      set.element[set.count] = x;
      set.key[set.count++] = key;
    }
    return true;
  };
  if (!addCoset(generators[n - 1])) return false;
  for (size_t r = 0; r < representativeCount; ++r)
    for (size_t i = 0; i < n; ++i) {
      const IntMatrix e = set.element[representatives[r]] * generators[i];
      const std::uint64_t key = keyOf(e);
      if (key == kNoKey) return false;
      if (set.contains(key)) continue;
      if (!addCoset(e)) return false;
    }
  for (size_t i = 1; i < set.count; ++i) {  // an insertion sort, each element held while the larger move up
    const std::uint64_t key = set.key[i];
    const IntMatrix element = set.element[i];
    size_t j = i;
    for (; j > 0 && key < set.key[j - 1]; --j) {
      set.key[j] = set.key[j - 1];
      set.element[j] = set.element[j - 1];
    }
    set.key[j] = key;
    set.element[j] = element;
  }
  return true;
}

int trace(const IntMatrix& r) { return r.m[0][0] + r.m[1][1] + r.m[2][2]; }

}  // namespace

std::vector<IntMatrix> latticeGroupWithin(const TolerantG6& reduced, double maxDelta, std::vector<double>& obliquities) {
  // obliquityOf of each half turn met, formed once from one metric and its
  // inverse (obliquityOf forms the same two each time)
  const Metric g = metricOf(reduced);
  const Metric inverse = inverseOf(g);
  std::vector<std::pair<std::uint64_t, double>> known;  // by key
  known.reserve(2 * kLargestGroup);
  const std::vector<FoundTwoFold> twoFolds = foundTwoFolds(reduced, maxDelta);
  // a two-fold found by its listed axes has the obliquity obliquityOf forms
  const std::vector<HalfTurn>& candidates = halfTurnCandidates();
  for (const FoundTwoFold& f : twoFolds) {
    const std::uint64_t key = keyOf(f.twoFold.rotation);
    if (key != kNoKey && candidates[static_cast<size_t>(f.at)].axesListed) known.emplace_back(key, f.twoFold.obliquity);
  }
  const auto obliquityOfHalfTurn = [&](const IntMatrix& r, std::uint64_t key) {
    for (const auto& [k, degrees] : known)
      if (k == key) return degrees;
    const double degrees = obliquity(g, inverse, axesOf(r));
    known.emplace_back(key, degrees);
    return degrees;
  };
  // Every element of a closure of half turns is a proper rotation (the
  // generators have determinant +1) of finite order (the closure is a
  // finite group), so its trace is 1 + 2 cos phi, and trace -1 alone tells
  // a half turn: isHalfTurn's other two tests hold of it.
  std::array<SmallGroup, 2> groups;  // the group so far and the one tried, by turns
  SmallGroup* group = &groups[0];
  SmallGroup* larger = &groups[1];
  group->element[0] = IntMatrix::identity();
  group->key[0] = keyOf(IntMatrix::identity());
  group->count = 1;
  UnsetArray<IntMatrix, kLargestGroup> generators;
  size_t generatorCount = 0;
  for (const FoundTwoFold& f : twoFolds) {
    const TwoFold& t = f.twoFold;
    const std::uint64_t key = keyOf(t.rotation);
    if (key != kNoKey && group->contains(key)) continue;
    // each generator kept at least doubles the group (Lagrange), so a
    // handful of them fill it
    generators[generatorCount] = t.rotation;
    bool sound = extendedBy(*group, generators.data(), generatorCount + 1, *larger);
    // the half turns of the group so far were found within maxDelta when it
    // was kept, so only the new cosets' are looked at
    for (size_t i = 0; sound && i < larger->count; ++i)
      sound = trace(larger->element[i]) != -1 || group->contains(larger->key[i]) ||
              obliquityOfHalfTurn(larger->element[i], larger->key[i]) <= maxDelta;
    if (sound) {
      std::swap(group, larger);
      ++generatorCount;
    }
  }
  obliquities.assign(group->count, 0.0);
  for (size_t i = 0; i < group->count; ++i)
    if (trace(group->element[i]) == -1) obliquities[i] = obliquityOfHalfTurn(group->element[i], group->key[i]);
  return {group->element.data(), group->element.data() + group->count};
}

}  // namespace cellan::lattice
