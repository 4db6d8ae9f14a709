// The reflections of the index box: centring extinctions, the slot rule,
// the d threshold, the full table, and d against the metric tensor.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <tuple>

#include "cellan/numeric.hpp"
#include "cellan/reflections.hpp"
#include "program/file_connections.hpp"
#include "support/deck_builder.hpp"
#include "support/phase_run.hpp"
#include "support/run_helpers.hpp"

using namespace cellan;
using namespace cellan::testing;

namespace {

using Hkl = std::tuple<int, int, int>;

DeckBuilder boxDeck(int hMax, int kMax, int lMax, const std::string& dMin, const std::string& centring) {
  DeckBuilder builder;
  builder.withSwitches("011111");
  builder.limits = {std::to_string(hMax), std::to_string(kMax), std::to_string(lMax)};
  builder.dMin = dMin;
  builder.centring = centring;
  return builder;
}

// The deck read through the cell metric and the reflections generated from
// it, with the report of the run so far.
struct Generated {
  std::unique_ptr<PhaseRun> run;
  DeckAndMetric deck;
  ReflectionList list;
};

// `limits` replaces the deck's listing limits when given.
Generated generated(const DeckBuilder& builder, std::optional<ListingLimits> limits = std::nullopt) {
  Generated g{std::make_unique<PhaseRun>(builder), {}, {}};
  const auto d = g.run->readThroughMetric();
  EXPECT_TRUE(d);
  if (!d) return g;
  g.deck = *d;
  g.list = generateReflections(g.run->report, d->geometry.reciprocal, limits ? *limits : d->head.listing,
                               d->tail.centring);
  return g;
}

std::vector<Hkl> storedIndices(const ReflectionList& list) {
  std::vector<Hkl> v;
  for (int i = 0; i < list.count(); ++i) v.emplace_back(list.entries[i].h, list.entries[i].k, list.entries[i].l);
  return v;
}

// Every triple of the box in generation order that passes `allowed`.
template <typename Allowed>
std::vector<Hkl> boxTriples(int hMax, int kMax, int lMax, Allowed allowed) {
  std::vector<Hkl> v;
  for (int h = -hMax; h <= hMax; ++h)
    for (int k = -kMax; k <= kMax; ++k)
      for (int l = -lMax; l <= lMax; ++l)
        if (allowed(h, k, l)) v.emplace_back(h, k, l);
  return v;
}

bool even(int s) { return (s & 1) == 0; }  // two's complement: right for negative sums too

const std::string kStars = " " + std::string(78, '*') + " ";
const std::string kColumnHeading = "                 H       K       L          D          THETA";
constexpr size_t kSectionStart = 5 + 14;

struct CentringCase {
  const char* deckCode;
  const char* sentence;  // "" when none is written
  std::int32_t centringAfter;
  bool (*allowed)(int, int, int);
};
void PrintTo(const CentringCase& c, std::ostream* os) { *os << c.deckCode; }

class CentringCode : public ::testing::TestWithParam<CentringCase> {};

TEST_P(CentringCode, HeadingSentenceAndStoredReflections) {
  const CentringCase& c = GetParam();
  const Generated g = generated(boxDeck(2, 2, 2, "0.000000", c.deckCode));

  std::vector<std::string> heading = {"", kStars, "", "   >>>  MULTIPLICITY TEST   <<<", ""};
  if (*c.sentence) heading.push_back(c.sentence);
  heading.insert(heading.end(), {"", kColumnHeading});
  const auto records = g.run->records();
  ASSERT_GE(records.size(), kSectionStart);
  EXPECT_EQ(std::vector<std::string>(records.begin() + kSectionStart, records.end()), heading);

  EXPECT_EQ(centringAfterListing(std::stoi(c.deckCode)), c.centringAfter);
  const auto expected =
      boxTriples(2, 2, 2, [&](int h, int k, int l) { return !(h == 0 && k == 0 && l == 0) && c.allowed(h, k, l); });
  EXPECT_EQ(storedIndices(g.list), expected);

  // After the listing an unknown code is primitive for every later phase:
  // with the reduction on, the run's report is that of code 1 without the
  // primitive sentence.
  if (*c.sentence) return;
  DeckBuilder withReduction = boxDeck(2, 2, 2, "0.000000", c.deckCode);
  withReduction.withSwitches("011011");
  const RunResult unknown = runDeck(deckText(withReduction));
  withReduction.centring = "1";
  const RunResult primitive = runDeck(deckText(withReduction));
  ASSERT_EQ(primitive.status, 0) << primitive.diagnostics;
  EXPECT_EQ(unknown.status, 0) << unknown.diagnostics;
  auto expectedRecords = reportRecords(primitive.report);
  const auto sentence = std::find(expectedRecords.begin(), expectedRecords.end(), "  THE INITIAL UNIT CELL IS PRIMITIVE ");
  ASSERT_NE(sentence, expectedRecords.end());
  expectedRecords.erase(sentence);
  EXPECT_EQ(reportRecords(unknown.report), expectedRecords);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, CentringCode,
    ::testing::Values(
        CentringCase{"1", "  THE INITIAL UNIT CELL IS PRIMITIVE ", 1, [](int, int, int) { return true; }},
        CentringCase{"2", "  THE INITIAL UNIT CELL IS C CENTERED ", 2,
                     [](int h, int k, int) { return even(h + k); }},
        CentringCase{"3", "  THE INITIAL UNIT CELL IS CENTERED", 3,
                     [](int h, int k, int l) { return even(h + k + l); }},
        CentringCase{"4", "  THE INITIAL  UNIT CELL IS ALL FACES CENTERED ", 4,
                     [](int h, int k, int l) { return even(h + k) && even(h + l) && even(k + l); }},
        // Unknown codes: no sentence, primitive treatment, and 1 from here on.
        CentringCase{"7", "", 1, [](int, int, int) { return true; }},
        CentringCase{"0", "", 1, [](int, int, int) { return true; }}),
    [](const auto& info) { return std::string("Code") + info.param.deckCode; });

// The classic examples, negative odd sums among them.
TEST(CentringExtinctions, ClassicExamples) {
  struct Example {
    const char* code;
    Hkl hkl;
    bool stored;
  };
  const Example examples[] = {
      {"2", {1, 0, 0}, false}, {"2", {0, 1, 0}, false}, {"2", {1, 1, 0}, true},   {"2", {0, 0, 1}, true},
      {"2", {-1, 0, 0}, false}, {"2", {-1, 0, 2}, false}, {"2", {-1, -1, 1}, true}, {"3", {1, 1, 0}, true},
      {"3", {-1, 0, 0}, false}, {"3", {-1, -1, -1}, false}, {"3", {1, -2, 1}, true}, {"4", {1, 1, 1}, true},
      {"4", {2, 0, 0}, true},   {"4", {1, 1, 0}, false},  {"4", {1, 0, 0}, false},  {"4", {-1, 1, -1}, true},
      {"4", {-1, 0, 0}, false}, {"4", {-2, 1, 1}, false},
  };
  for (const char* code : {"2", "3", "4"}) {
    const auto stored = storedIndices(generated(boxDeck(2, 2, 2, "0.000000", code)).list);
    for (const Example& e : examples) {
      if (std::string(e.code) != code) continue;
      const bool found = std::find(stored.begin(), stored.end(), e.hkl) != stored.end();
      EXPECT_EQ(found, e.stored) << "centring " << code << ": " << std::get<0>(e.hkl) << " " << std::get<1>(e.hkl)
                                 << " " << std::get<2>(e.hkl);
    }
  }
}

TEST(ReflectionGeneration, EmptyBoxStoresNothing) {
  const Generated g = generated(boxDeck(0, 0, 0, "0.000000", "1"));
  EXPECT_EQ(g.list.count(), 0);
  EXPECT_FALSE(g.list.cut);
}

TEST(ReflectionGeneration, OneIndexGivesTheTwoAxialReflections) {
  DeckBuilder builder = boxDeck(1, 0, 0, "0.000000", "1");
  builder.withCell("4.000000", "5.000000", "6.000000", "90.000000", "100.000000", "90.000000");
  const ReflectionList list = generated(builder).list;
  EXPECT_EQ(list.count(), 2);
  EXPECT_EQ(storedIndices(list), (std::vector<Hkl>{{-1, 0, 0}, {1, 0, 0}}));
  // Monoclinic, b unique: d(100) = a sin(beta), the same for -1 0 0.
  EXPECT_EQ(list.entries[1].d, list.entries[0].d);
  EXPECT_NEAR(list.entries[0].d, 4.0 * std::sin(100.0 * 3.14159265358979323846 / 180.0), 2e-6);
}

TEST(ReflectionGeneration, ADEqualToTheThresholdIsNotStored) {
  const Generated first = generated(boxDeck(2, 0, 0, "0.000000", "1"));
  ASSERT_EQ(storedIndices(first.list), (std::vector<Hkl>{{-2, 0, 0}, {-1, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
  ListingLimits limits = first.deck.head.listing;
  limits.dMin = first.list.entries[0].d;  // d(-2 0 0) exactly
  const ReflectionList list = generated(boxDeck(2, 0, 0, "0.000000", "1"), limits).list;
  EXPECT_EQ(storedIndices(list), (std::vector<Hkl>{{-1, 0, 0}, {1, 0, 0}}));
  EXPECT_EQ(list.count(), 2);
}

// Below zero nothing is given up: every triple of the box is stored in
// order, 0 0 0 with d = 0 and marked as not listed, the absent reflections
// with d = dMin / 2. The listing of this box (reflection_listing_test.cpp,
// NegativeThreshold) shows them so.
TEST(ReflectionGeneration, NegativeThresholdStoresEveryTriple) {
  const ReflectionList list = generated(boxDeck(1, 1, 0, "-1.000000", "2")).list;
  ASSERT_EQ(storedIndices(list), boxTriples(1, 1, 0, [](int, int, int) { return true; }));
  for (int i = 0; i < list.count(); ++i) {
    const Reflection& r = list.entries[i];
    EXPECT_EQ(r.listed, !(r.h == 0 && r.k == 0)) << i;
    if (r.h == 0 && r.k == 0) {
      EXPECT_EQ(r.d, 0.0f);
    } else if (!even(r.h + r.k)) {
      EXPECT_EQ(r.d, -0.5f) << i;
    } else {
      EXPECT_NEAR(r.d, 5.0 / std::sqrt(2.0), 1e-5) << i;
    }
  }
}

struct FullCase {
  const char* name;
  std::array<int, 3> box;
  const char* dMin;
  bool cut;
};
void PrintTo(const FullCase& c, std::ostream* os) { *os << c.name; }

class FullReflectionTable : public ::testing::TestWithParam<FullCase> {};

// The table holds the first 2000 reflections stored in generation order; a
// 2001st ends the generation, and the run says so in one line on the
// diagnostics stream.
TEST_P(FullReflectionTable, KeepsTheFirst2000) {
  const FullCase& c = GetParam();
  DeckBuilder builder = boxDeck(c.box[0], c.box[1], c.box[2], c.dMin, "1");
  builder.wavelength = "0.010000";  // below twice every d of these boxes: every Bragg angle exists
  const Generated g = generated(builder);
  const bool negative = c.dMin[0] == '-';
  auto expected = boxTriples(c.box[0], c.box[1], c.box[2],
                             [&](int h, int k, int l) { return negative || !(h == 0 && k == 0 && l == 0); });
  if (expected.size() > 2000) expected.resize(2000);
  EXPECT_EQ(g.list.count(), 2000);
  EXPECT_EQ(storedIndices(g.list), expected);
  EXPECT_EQ(g.list.cut, c.cut);

  const RunResult r = runDeck(deckText(builder));
  EXPECT_EQ(r.status, 0) << r.diagnostics;
  const std::string notice = r.diagnostics;
  if (c.cut) {
    EXPECT_EQ(std::count(notice.begin(), notice.end(), '\n'), 1) << notice;
    EXPECT_NE(notice.find("cut at 2000 reflections"), std::string::npos) << notice;
    EXPECT_NE(notice.find("raise the d threshold"), std::string::npos) << notice;
    EXPECT_NE(notice.find("lower the index limits"), std::string::npos) << notice;
  } else {
    EXPECT_EQ(notice, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, FullReflectionTable,
    ::testing::Values(
        // 3 x 23 x 29 = 2001 triples: without 0 0 0 exactly 2000 fit.
        FullCase{"Exactly2000", {1, 11, 14}, "0.000000", false},
        // The same box with 0 0 0 stored too: the last triple is one too many.
        FullCase{"OneTooManyWithNegativeThreshold", {1, 11, 14}, "-1.000000", true},
        FullCase{"LargeBox", {8, 8, 8}, "0.000000", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The generation as first written, literally: every triple of the box,
// the centring rule as |2(s/2) - s| tested in single precision, and the one
// slot that a rejected triple leaves its values in for the next.
ReflectionList literalSlotGeneration(const ReciprocalCell& s, const ListingLimits& limits, std::int32_t centring) {
  centring = centringAfterListing(centring);
  auto parity = [](std::int32_t sum) { return static_cast<float>(std::abs(2 * (sum / 2) - sum)); };
  const float limit = 0.0001f;
  ReflectionList list;
  struct Slot {
    std::int32_t h = 0, k = 0, l = 0;
    float q = 0, d = 0;
  } slot;
  const Wide aStar = widen(s.aStar), bStar = widen(s.bStar), cStar = widen(s.cStar);
  const Wide cosAlphaStar = widen(s.cosAlphaStar), cosBetaStar = widen(s.cosBetaStar),
             cosGammaStar = widen(s.cosGammaStar);
  for (std::int32_t h = -limits.hMax; h <= limits.hMax; ++h)
    for (std::int32_t k = -limits.kMax; k <= limits.kMax; ++k)
      for (std::int32_t l = -limits.lMax; l <= limits.lMax; ++l) {
        slot.h = h;
        slot.k = k;
        slot.l = l;
        if (!(h == 0 && k == 0 && l == 0)) {
          bool allowed = true;
          if (centring == kCCentred) allowed = parity(h + k) < limit;
          if (centring == kBodyCentred) allowed = parity(h + k + l) < limit;
          if (centring == kFaceCentred) {
            allowed = parity(h + k) < limit;
            if (parity(h + l) > limit) allowed = false;
            if (parity(k + l) > limit) allowed = false;
          }
          if (allowed) {
            const Wide x1 = (((Wide(k * l) * bStar) * cStar) * cosAlphaStar) * Wide(2);
            const Wide x2 = (((Wide(l * h) * cStar) * aStar) * cosBetaStar) * Wide(2);
            const Wide x3 = (((Wide(h * k) * aStar) * bStar) * cosGammaStar) * Wide(2);
            const Wide ha = Wide(h) * aStar, kb = Wide(k) * bStar, lc = Wide(l) * cStar;
            slot.q = store(((((x1 + x2) + x3) + ha * ha) + kb * kb) + lc * lc);
            slot.d = store(divide(Wide(1), checkedSqrt(widen(slot.q))));
          } else {
            slot.d = store(widen(limits.dMin) / Wide(2));
            slot.q = 100.0f;
          }
        }
        if (slot.d > limits.dMin) {
          if (list.count() == kReflectionCapacity) {
            list.cut = true;
            return list;
          }
          Reflection kept{slot.h, slot.k, slot.l, slot.d};
          kept.listed = !(slot.h == 0 && slot.k == 0 && slot.l == 0);
          list.entries.push_back(kept);
          slot = Slot{};
        }
      }
  return list;
}

// Every field of every stored reflection, bit for bit, and the cut, for
// each centring code and thresholds above, at and below zero: negative
// ones keep the forbidden triples; at minus infinity a forbidden triple is
// rejected and so is the 0 0 0 after it; the least negative float's half
// rounds to -0, which is kept.
TEST(ReflectionGeneration, EqualsTheSlotRuleWrittenLiterally) {
  DeckFile deck;
  ReportFile report;
  cellan::connectReportFile(report, "/dev/null", deck);
  const UnitCell cells[] = {{5.4307f, 5.4307f, 5.4307f, 90, 90, 90},
                            {4.1f, 6.3f, 7.7f, 64, 117, 101},
                            {3.0f, 9.0f, 5.0f, 90, 96, 90}};
  const float thresholds[] = {1.1f, 0.6f, 0.0f, -0.0f, 1e-45f, -1e-45f, -1.0f, -std::numeric_limits<float>::infinity()};
  const std::array<int, 3> boxes[] = {{3, 2, 4}, {0, 0, 5}, {2, 0, 0}, {8, 8, 8}};
  auto bits = [](float x) { return std::bit_cast<std::uint32_t>(x); };
  int compared = 0;
  for (const UnitCell& cell : cells) {
    const ReciprocalCell reciprocal = computeCellMetric(report, cell, {}).reciprocal;
    for (const float dMin : thresholds)
      for (const auto& box : boxes)
        for (const std::int32_t centring : {1, 2, 3, 4, 7}) {
          ListingLimits limits;
          limits.hMax = box[0];
          limits.kMax = box[1];
          limits.lMax = box[2];
          limits.dMin = dMin;
          const ReflectionList want = literalSlotGeneration(reciprocal, limits, centring);
          const ReflectionList got = generateReflections(report, reciprocal, limits, centring);
          SCOPED_TRACE(::testing::Message() << cell.a << " dMin " << dMin << " box " << box[0] << box[1] << box[2]
                                            << " centring " << centring);
          ASSERT_EQ(got.cut, want.cut);
          ASSERT_EQ(got.count(), want.count());
          for (int i = 0; i < got.count(); ++i) {
            const Reflection& g = got.entries[i];
            const Reflection& w = want.entries[i];
            ASSERT_TRUE(g.h == w.h && g.k == w.k && g.l == w.l && bits(g.d) == bits(w.d) && g.listed == w.listed &&
                        bits(g.theta) == bits(w.theta) && g.group == w.group)
                << "entry " << i << ": " << g.h << " " << g.k << " " << g.l << " " << g.d << ", want " << w.h << " "
                << w.k << " " << w.l << " " << w.d;
          }
          compared += got.count();
        }
  }
  EXPECT_GT(compared, 0);
}

// d = 1 / sqrt(h' G* h) with G* the inverse of the direct metric tensor, in
// double precision, for cells drawn at random.
TEST(ReflectionGeneration, DAgreesWithTheMetricTensorOverManyCells) {
  DeckFile deck;
  ReportFile report;
  cellan::connectReportFile(report, "/dev/null", deck);
  ListingLimits limits;
  limits.hMax = limits.kMax = limits.lMax = 3;
  std::mt19937 random(4119);
  std::uniform_real_distribution<float> length(2.0f, 25.0f), angle(45.0f, 135.0f);
  constexpr double kRad = 3.14159265358979323846 / 180.0;

  int cells = 0;
  long checked = 0;
  while (cells < 300) {
    const UnitCell cell{length(random), length(random), length(random), angle(random), angle(random), angle(random)};
    const double ca = std::cos(cell.alpha * kRad), cb = std::cos(cell.beta * kRad), cg = std::cos(cell.gamma * kRad);
    if (1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg < 0.05) continue;
    ++cells;
    const double a = cell.a, b = cell.b, c = cell.c;
    const double g[3][3] = {{a * a, a * b * cg, a * c * cb}, {a * b * cg, b * b, b * c * ca}, {a * c * cb, b * c * ca, c * c}};
    // Inverse by cofactors.
    double inv[3][3];
    const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) - g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                       g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
        inv[i][j] = (g[i1][j1] * g[i2][j2] - g[i1][j2] * g[i2][j1]) / det;
      }

    const CellGeometry geometry = computeCellMetric(report, cell, {});
    const ReflectionList list = generateReflections(report, geometry.reciprocal, limits, kPrimitive);
    ASSERT_EQ(list.count(), 7 * 7 * 7 - 1);
    for (int n = 0; n < list.count(); ++n) {
      const Reflection& r = list.entries[n];
      const double hkl[3] = {double(r.h), double(r.k), double(r.l)};
      double q = 0;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) q += hkl[i] * inv[i][j] * hkl[j];
      const double d = 1 / std::sqrt(q);
      ASSERT_NEAR(r.d, d, 1e-5 * d) << cells << ": " << r.h << " " << r.k << " " << r.l;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 300L * 342);
}

}  // namespace
