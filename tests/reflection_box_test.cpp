// Very large index boxes: the generation visits only the triples that can
// hold a reflection above the threshold, a small part of the box, and that
// leaves out none that the whole box would have stored. (How long such a
// box takes is measured in bench/reflection_bounds_bench.cpp.)
#include <gtest/gtest.h>

#include <cmath>

#include "cellan/reflections.hpp"
#include "reflections/index_bounds.hpp"
#include "reflections/spacing.hpp"
#include "support/phase_run.hpp"

namespace cellan::testing {
namespace {

struct BoxCase {
  const char* name;
  DeckBuilder builder;
};

DeckBuilder boxDeck(std::array<std::string, 6> cell, const char* dMin, const char* centring, const char* limit) {
  DeckBuilder d;
  d.withCell(cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]);
  d.limits = {limit, limit, limit};
  d.dMin = dMin;
  d.centring = centring;
  return d;
}

class LargeBox : public ::testing::TestWithParam<BoxCase> {};

// d in double precision from the metric tensor of the reciprocal cell.
double dSpacing(const ReciprocalCell& s, int h, int k, int l) {
  const double a = s.aStar, b = s.bStar, c = s.cStar;
  const double q = h * h * a * a + k * k * b * b + l * l * c * c + 2.0 * k * l * b * c * s.cosAlphaStar +
                   2.0 * l * h * c * a * s.cosBetaStar + 2.0 * h * k * a * b * s.cosGammaStar;
  return 1.0 / std::sqrt(q);
}

// The triples the bounds let the generation visit.
long long visitedTriples(const ReciprocalCell& s, const ListingLimits& limits) {
  const IndexBounds b = indexBounds({s.aStar, s.bStar, s.cStar, s.cosAlphaStar, s.cosBetaStar, s.cosGammaStar},
                                    {limits.hMax, limits.kMax, limits.lMax}, limits.dMin);
  long long visited = 0;
  const IndexRange hs = b.h();
  for (int h = hs.first; h <= hs.last; ++h) {
    const IndexRange ks = b.k(h);
    for (int k = ks.first; k <= ks.last; ++k) {
      const IndexRange ls = b.l(h, k);
      if (!ls.empty()) visited += ls.last - ls.first + 1;
    }
  }
  return visited;
}

TEST_P(LargeBox, StoresWhatTheWholeBoxHoldsVisitingASmallPartOfIt) {
  PhaseRun p(GetParam().builder);
  const auto d = p.readThroughMetric();
  ASSERT_TRUE(d);
  const ReflectionList list =
      generateReflections(p.report, d->geometry.reciprocal, d->head.listing, d->tail.centring);

  // Every stored reflection is above the threshold, and no triple of the
  // box that was passed over comes near it: the stored set is the box's.
  const ReciprocalCell& s = d->geometry.reciprocal;
  const float dMin = d->head.listing.dMin;
  const std::int32_t centring = d->tail.centring;
  const int count = list.count();
  ASSERT_LT(count, kReflectionCapacity);
  for (int i = 0; i < count; ++i) EXPECT_GT(list.entries[i].d, dMin);
  int stored = 0;
  // Triples, allowed or not, with d above 0.99 dMin, and 0 0 0.
  long long nearOrAbove = 1;
  const int reach = 60;  // far past a/dMin for these cells, yet inside the box
  for (int h = -reach; h <= reach; ++h)
    for (int k = -reach; k <= reach; ++k)
      for (int l = -reach; l <= reach; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        const double dhkl = dSpacing(s, h, k, l);
        if (dhkl > dMin * 0.99) ++nearOrAbove;
        const bool allowed = centring == 1 || (centring == 4 && (h + k) % 2 == 0 && (h + l) % 2 == 0) ||
                             (centring == 2 && (h + k) % 2 == 0) || (centring == 3 && (h + k + l) % 2 == 0);
        if (allowed && dhkl > dMin * 1.0001) ++stored;
        if (allowed && dhkl > dMin * 0.9999 && dhkl <= dMin * 1.0001) ADD_FAILURE() << "too close to call: " << h << k << l;
      }
  EXPECT_EQ(count, stored);
  // Far below the box: no more than the triples near or above the threshold.
  EXPECT_LE(visitedTriples(s, d->head.listing), nearOrAbove);
}

INSTANTIATE_TEST_SUITE_P(
    HugeBoxes, LargeBox,
    ::testing::Values(
        BoxCase{"FaceCentredCube", boxDeck({"5.000000", "5.000000", "5.000000", "90.000000", "90.000000", "90.000000"},
                                           "0.900000", "4", "999")},
        BoxCase{"ObliqueTriclinic", boxDeck({"4.100000", "6.300000", "7.700000", "64.000000", "117.000000", "101.000000"},
                                            "1.310000", "1", "500")},
        BoxCase{"FlatMonoclinic", boxDeck({"3.000000", "11.000000", "4.000000", "90.000000", "21.000000", "90.000000"},
                                          "0.730000", "2", "300")}),
    [](const auto& info) { return std::string(info.param.name); });

// A needle cell, a = 1, b = c = 999: the threshold 0.01 runs along the
// lattice plane h = -100, every triple of which has d within 1e-6 of it and
// at or below it; the plane h = -99 lies wholly above it and fills the
// table. The planes beyond h = -100 lie farther out (the cross terms of q
// are below 1e-7 here, the gap from plane to plane about 200), so the
// table holds what the plain scan of the box holds: the first 2000 triples
// of the plane h = -99 in box order.
TEST(LargeBox, NeedleCellStopsAtThePlaneOnTheThreshold) {
  const DeckBuilder builder = boxDeck({"1.000000", "999.000000", "999.000000", "90.000000", "90.000000", "90.000000"},
                                      "0.010000", "1", "999");
  PhaseRun p(builder);
  const auto d = p.readThroughMetric();
  ASSERT_TRUE(d);
  const ReciprocalCell& s = d->geometry.reciprocal;
  const ReciprocalAxes axes{s.aStar, s.bStar, s.cStar, s.cosAlphaStar, s.cosBetaStar, s.cosGammaStar};
  const float dMin = d->head.listing.dMin;
  for (int k = -999; k <= 999; ++k)
    for (int l = -999; l <= 999; ++l) ASSERT_LE(spacingOf(axes, -100, k, l), dMin) << k << " " << l;
  EXPECT_GT(spacingOf(axes, -99, 999, 999), dMin);

  const ReflectionList list = generateReflections(p.report, s, d->head.listing, d->tail.centring);
  EXPECT_TRUE(list.cut);
  ASSERT_EQ(list.count(), kReflectionCapacity);
  for (int i = 0; i < list.count(); ++i) {
    const Reflection& r = list.entries[i];
    ASSERT_TRUE(r.h == -99 && r.k == -999 + i / 1999 && r.l == -999 + i % 1999) << i;
    ASSERT_EQ(r.d, spacingOf(axes, r.h, r.k, r.l)) << i;
  }
  // The plane on the threshold is not visited at all.
  EXPECT_EQ(indexBounds(axes, {999, 999, 999}, dMin).h().first, -99);
}

}  // namespace
}  // namespace cellan::testing
