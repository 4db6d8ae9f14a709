// The reflection generation visits only the triples whose d can pass the
// threshold: what it stores, and in which order, is what a plain scan of
// the whole box stores, on cells from cubic to strongly oblique and nearly
// flat, with thresholds that fall exactly on a d of the box.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cellan/numeric.hpp"
#include "cellan/reflections.hpp"
#include "reflections/index_bounds.hpp"
#include "reflections/spacing.hpp"
#include "support/phase_run.hpp"

namespace cellan::testing {
namespace {

bool allowed(std::int32_t centring, int h, int k, int l) {
  switch (centring) {
    case 2:
      return (h + k) % 2 == 0;
    case 3:
      return (h + k + l) % 2 == 0;
    case 4:
      return (h + k) % 2 == 0 && (h + l) % 2 == 0;
    default:
      return true;
  }
}

// d of one triple as the program computes it (reflections/spacing.hpp).
float programD(const ReciprocalCell& s, int h, int k, int l) {
  return spacingOf({s.aStar, s.bStar, s.cStar, s.cosAlphaStar, s.cosBetaStar, s.cosGammaStar}, h, k, l);
}

struct Stored {
  int h, k, l;
  float d;
  bool operator==(const Stored&) const = default;
};

// Every triple of the box in order; the allowed ones above the threshold,
// up to the table's capacity.
std::vector<Stored> plainScan(const ReciprocalCell& s, const ListingLimits& limits, std::int32_t centring) {
  std::vector<Stored> kept;
  const float dMin = limits.dMin;
  for (int h = -limits.hMax; h <= limits.hMax; ++h)
    for (int k = -limits.kMax; k <= limits.kMax; ++k)
      for (int l = -limits.lMax; l <= limits.lMax; ++l) {
        if ((h == 0 && k == 0 && l == 0) || !allowed(centring, h, k, l)) continue;
        const float d = programD(s, h, k, l);
        if (d > dMin) {
          if (kept.size() == static_cast<size_t>(kReflectionCapacity)) return kept;
          kept.push_back({h, k, l, d});
        }
      }
  return kept;
}

struct BoundsCase {
  const char* name;
  std::array<std::string, 6> cell;
  const char* centring;
  int limit;
  // The threshold: a fraction of the longest d of the box, then moved onto
  // the d of the box's triple nearest to it, so that a reflection lies
  // exactly on it and others within rounding of it.
  double fractionOfLongest;
};

void PrintTo(const BoundsCase& c, std::ostream* os) { *os << c.name; }

class IndexBoundsScan : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(IndexBoundsScan, StoresWhatThePlainScanStores) {
  const BoundsCase& c = GetParam();
  DeckBuilder builder;
  builder.withCell(c.cell[0], c.cell[1], c.cell[2], c.cell[3], c.cell[4], c.cell[5]);
  builder.limits = {std::to_string(c.limit), std::to_string(c.limit), std::to_string(c.limit)};
  builder.centring = c.centring;
  PhaseRun p(builder);
  auto d = p.readThroughMetric();
  ASSERT_TRUE(d);
  const ReciprocalCell& s = d->geometry.reciprocal;

  float longest = 0;
  for (int h = -c.limit; h <= c.limit; ++h)
    for (int k = -c.limit; k <= c.limit; ++k)
      for (int l = -c.limit; l <= c.limit; ++l)
        if (h != 0 || k != 0 || l != 0) longest = std::max(longest, programD(s, h, k, l));
  const double wanted = longest * c.fractionOfLongest;
  float dMin = longest;
  for (int h = -c.limit; h <= c.limit; ++h)
    for (int k = -c.limit; k <= c.limit; ++k)
      for (int l = -c.limit; l <= c.limit; ++l)
        if (h != 0 || k != 0 || l != 0) {
          const float dhkl = programD(s, h, k, l);
          if (std::fabs(dhkl - wanted) < std::fabs(dMin - wanted)) dMin = dhkl;
        }
  ListingLimits limits = d->head.listing;
  limits.dMin = dMin;

  // The case is about a box the bounds cut down.
  EXPECT_FALSE(indexBounds({s.aStar, s.bStar, s.cStar, s.cosAlphaStar, s.cosBetaStar, s.cosGammaStar},
                           {limits.hMax, limits.kMax, limits.lMax}, dMin)
                   .wholeBox());
  const std::vector<Stored> expected = plainScan(s, limits, d->tail.centring);
  const ReflectionList list = generateReflections(p.report, s, limits, d->tail.centring);
  std::vector<Stored> stored;
  for (int i = 0; i < list.count(); ++i) {
    const Reflection& r = list.entries[static_cast<size_t>(i)];
    stored.push_back({r.h, r.k, r.l, r.d});
  }
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(stored, expected) << "threshold " << dMin;
}

const std::array<std::string, 6> kCube = {"5.000000", "5.000000", "5.000000", "90.000000", "90.000000", "90.000000"};
const std::array<std::string, 6> kTriclinic = {"4.100000", "6.300000", "7.700000",
                                               "64.000000", "117.000000", "101.000000"};
const std::array<std::string, 6> kLongAxis = {"3.000000", "90.000000", "5.000000", "96.000000", "90.000000", "120.000000"};
const std::array<std::string, 6> kFlatMonoclinic = {"3.000000", "11.000000", "4.000000", "90.000000", "21.000000", "90.000000"};
const std::array<std::string, 6> kAcuteRhombohedral = {"6.000000", "6.000000", "6.000000", "12.000000", "12.000000", "12.000000"};
const std::array<std::string, 6> kObtuse = {"2.000000", "9.000000", "4.000000", "150.000000", "100.000000", "95.000000"};
// c almost in the ab plane: cos^2(alpha) + cos^2(beta) just below 1.
const std::array<std::string, 6> kNearlyFlat = {"7.000000", "3.000000", "1.000000", "45.000000", "45.010000", "90.000000"};

// Angles summing to just below 360 degrees: nearly parallel reciprocal axes.
const std::array<std::string, 6> kFlatRhombohedral = {"6.000000", "6.000000", "6.000000",
                                                      "119.99999", "119.99999", "119.99999"};

INSTANTIATE_TEST_SUITE_P(
    Cells, IndexBoundsScan,
    ::testing::Values(BoundsCase{"CubeP", kCube, "1", 12, 0.21},
                      BoundsCase{"CubeF", kCube, "4", 14, 0.13},
                      BoundsCase{"TriclinicP", kTriclinic, "1", 14, 0.17},
                      BoundsCase{"TriclinicI", kTriclinic, "3", 14, 0.11},
                      BoundsCase{"LongAxisTableFull", kLongAxis, "1", 20, 0.01},
                      BoundsCase{"LongAxis", kLongAxis, "1", 20, 0.04},
                      BoundsCase{"FlatMonoclinicC", kFlatMonoclinic, "2", 16, 0.04},
                      BoundsCase{"AcuteRhombohedral", kAcuteRhombohedral, "1", 24, 0.05},
                      BoundsCase{"Obtuse", kObtuse, "1", 16, 0.09},
                      BoundsCase{"NearlyFlat", kNearlyFlat, "1", 20, 0.01},
                      BoundsCase{"FlatRhombohedral", kFlatRhombohedral, "1", 20, 0.2}),
    [](const auto& info) { return std::string(info.param.name); });

// On metrics given directly, down to exactly singular ones: every triple
// that the program keeps or fails on is inside the ranges, and so is every
// triple whose q, evaluated here in another order with a 64-bit
// significand, lies clearly below 1/dMin^2 or could round to zero.
struct MetricCase {
  const char* name;
  ReciprocalAxes axes;
  float dMin;
};

class IndexBoundsMetric : public ::testing::TestWithParam<MetricCase> {};

TEST_P(IndexBoundsMetric, HoldEveryTripleThatCanPass) {
  const MetricCase& c = GetParam();
  const int limit = 24;
  const IndexBounds b = indexBounds(c.axes, {limit, limit, limit}, c.dMin);
  const Wide g[3] = {widen(c.axes.aStar), widen(c.axes.bStar), widen(c.axes.cStar)};
  const Wide cosines[3] = {widen(c.axes.cosAlphaStar), widen(c.axes.cosBetaStar), widen(c.axes.cosGammaStar)};
  const Wide clearlyBelow = Wide(1) / (widen(c.dMin) * widen(c.dMin)) * (Wide(1) - Wide(std::ldexp(1.0f, -16)));
  const SpacingForm form(c.axes);
  long long inside = 0;
  for (int h = -limit; h <= limit; ++h) {
    const IndexRange ks = b.k(h);
    for (int k = -limit; k <= limit; ++k) {
      const IndexRange ls = b.l(h, k);
      for (int l = -limit; l <= limit; ++l) {
        const Wide x[3] = {Wide(h), Wide(k), Wide(l)};
        Wide q = Wide(0), magnitude = Wide(0);
        for (int i = 0; i < 3; ++i) {
          q = q + x[i] * g[i] * x[i] * g[i];
          magnitude = magnitude + fabs(x[i]) * g[i];
        }
        q = q + Wide(2) * x[1] * x[2] * g[1] * g[2] * cosines[0] + Wide(2) * x[2] * x[0] * g[2] * g[0] * cosines[1] +
            Wide(2) * x[0] * x[1] * g[0] * g[1] * cosines[2];
        const float programQ = form.q(form.row(h, k), l);
        const bool programKeepsOrFails = !(programQ > 0) || spacingOfQ(programQ) > c.dMin;
        const bool mayPass = q < clearlyBelow || q <= Wide(std::ldexp(1.0f, -61)) * magnitude * magnitude;
        if (!(mayPass || programKeepsOrFails) || (h == 0 && k == 0 && l == 0)) continue;
        ++inside;
        const bool within = h >= b.h().first && h <= b.h().last && k >= ks.first && k <= ks.last &&
                            l >= ls.first && l <= ls.last;
        EXPECT_TRUE(within) << h << " " << k << " " << l;
      }
    }
  }
  EXPECT_GT(inside, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Metrics, IndexBoundsMetric,
    ::testing::Values(MetricCase{"Cube", {0.2f, 0.2f, 0.2f, 0.0f, 0.0f, 0.0f}, 0.5f},
                      MetricCase{"Oblique", {0.31f, 0.17f, 0.23f, 0.42f, -0.61f, 0.27f}, 0.4f},
                      MetricCase{"NearlyParallelBC", {0.3f, 0.2f, 0.25f, 0.99999994f, 0.1f, 0.1f}, 0.3f},
                      MetricCase{"ParallelBC", {0.3f, 0.2f, 0.2f, 1.0f, 0.2f, 0.2f}, 0.5f},
                      MetricCase{"AllParallel", {0.2f, 0.2f, 0.2f, 1.0f, 1.0f, 1.0f}, 0.2f},
                      MetricCase{"AntiParallel", {0.25f, 0.25f, 0.5f, -1.0f, 1.0f, -1.0f}, 1.0f},
                      // Only the triples whose q is zero can pass.
                      MetricCase{"AllParallelHugeThreshold", {0.2f, 0.2f, 0.2f, 1.0f, 1.0f, 1.0f}, 1e30f}),
    [](const auto& info) { return std::string(info.param.name); });

// Where nothing can be left out the bounds are the whole box: a threshold
// at or below zero lets every computed reflection pass.
TEST(IndexBounds, ThresholdAtOrBelowZeroKeepsTheWholeBox) {
  const ReciprocalAxes axes{0.2f, 0.2f, 0.2f, 0.0f, 0.0f, 0.0f};
  for (float dMin : {0.0f, -0.0f, -1.0f}) {
    const IndexBounds b = indexBounds(axes, {7, 8, 9}, dMin);
    EXPECT_TRUE(b.wholeBox());
    EXPECT_EQ(b.h().first, -7);
    EXPECT_EQ(b.k(3).last, 8);
    EXPECT_EQ(b.l(-7, 8).first, -9);
  }
  EXPECT_FALSE(indexBounds(axes, {7, 8, 9}, 1.0f).wholeBox());
  EXPECT_TRUE(indexBounds(axes, {-1, 8, 9}, 1.0f).h().empty());
}

}  // namespace
}  // namespace cellan::testing
