// The reflections of the index box: centring extinctions, the slot rule,
// the d threshold, the full table, and d against the metric tensor.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <tuple>

#include "cellan/numeric.hpp"
#include "cellan/run.hpp"
#include "support/deck_builder.hpp"
#include "support/phase_run.hpp"

using namespace cellan;
using namespace cellan::testing;

namespace {

using Hkl = std::tuple<int, int, int>;

DeckSpec boxDeck(int hMax, int kMax, int lMax, const std::string& dMin, const std::string& centring) {
  DeckSpec spec;
  spec.withSwitches("011111");
  spec.limits = {std::to_string(hMax), std::to_string(kMax), std::to_string(lMax)};
  spec.dMin = dMin;
  spec.centring = centring;
  return spec;
}

std::unique_ptr<PhaseRun> generated(const DeckSpec& spec) {
  auto p = std::make_unique<PhaseRun>(spec);
  EXPECT_TRUE(p->readThroughMetric());
  generateReflections(p->run);
  return p;
}

std::vector<Hkl> storedIndices(const RunState& s) {
  std::vector<Hkl> v;
  for (int i = 0; i < s.reflectionCount - 1; ++i) v.emplace_back(s.reflections[i].h, s.reflections[i].k, s.reflections[i].l);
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
  auto p = generated(boxDeck(2, 2, 2, "0.000000", c.deckCode));
  const RunState& s = p->state;

  std::vector<std::string> heading = {"", kStars, "", "   >>>  MULTIPLICITY TEST   <<<", ""};
  if (*c.sentence) heading.push_back(c.sentence);
  heading.insert(heading.end(), {"", kColumnHeading});
  const auto records = p->records();
  ASSERT_GE(records.size(), kSectionStart);
  EXPECT_EQ(std::vector<std::string>(records.begin() + kSectionStart, records.end()), heading);

  EXPECT_EQ(s.centring, c.centringAfter);
  const auto expected =
      boxTriples(2, 2, 2, [&](int h, int k, int l) { return !(h == 0 && k == 0 && l == 0) && c.allowed(h, k, l); });
  EXPECT_EQ(storedIndices(s), expected);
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
    auto p = generated(boxDeck(2, 2, 2, "0.000000", code));
    const auto stored = storedIndices(p->state);
    for (const Example& e : examples) {
      if (std::string(e.code) != code) continue;
      const bool found = std::find(stored.begin(), stored.end(), e.hkl) != stored.end();
      EXPECT_EQ(found, e.stored) << "centring " << code << ": " << std::get<0>(e.hkl) << " " << std::get<1>(e.hkl)
                                 << " " << std::get<2>(e.hkl);
    }
  }
}

TEST(ReflectionGeneration, EmptyBoxStoresNothing) {
  auto p = generated(boxDeck(0, 0, 0, "0.000000", "1"));
  EXPECT_EQ(p->state.reflectionCount, 1);
}

TEST(ReflectionGeneration, OneIndexGivesTheTwoAxialReflections) {
  DeckSpec spec = boxDeck(1, 0, 0, "0.000000", "1");
  spec.withCell("4.000000", "5.000000", "6.000000", "90.000000", "100.000000", "90.000000");
  auto p = generated(spec);
  const RunState& s = p->state;
  EXPECT_EQ(s.reflectionCount, 3);
  EXPECT_EQ(storedIndices(s), (std::vector<Hkl>{{-1, 0, 0}, {1, 0, 0}}));
  EXPECT_FLOAT_EQ(s.reflections[0].d, 1.0f / s.aStar);
  EXPECT_EQ(s.reflections[1].d, s.reflections[0].d);
  EXPECT_NEAR(s.reflections[0].d, 4.0 * std::sin(100.0 * 3.14159265358979323846 / 180.0), 2e-6);
}

TEST(ReflectionGeneration, ADEqualToTheThresholdIsNotStored) {
  auto first = generated(boxDeck(2, 0, 0, "0.000000", "1"));
  ASSERT_EQ(storedIndices(first->state), (std::vector<Hkl>{{-2, 0, 0}, {-1, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
  const float dOfTwo = first->state.reflections[0].d;

  PhaseRun p(boxDeck(2, 0, 0, "0.000000", "1"));
  ASSERT_TRUE(p.readThroughMetric());
  p.state.dMin = dOfTwo;
  generateReflections(p.run);
  EXPECT_EQ(storedIndices(p.state), (std::vector<Hkl>{{-1, 0, 0}, {1, 0, 0}}));
  EXPECT_EQ(p.state.reflectionCount, 3);
}

// Below zero nothing is given up: 0 0 0 keeps its never-written slot (d = 0,
// q = 0) and the absent reflections carry d = dMin / 2 and q = 100.
TEST(ReflectionGeneration, NegativeThresholdStoresEveryTriple) {
  auto p = generated(boxDeck(1, 1, 0, "-1.000000", "2"));
  const RunState& s = p->state;
  ASSERT_EQ(storedIndices(s), boxTriples(1, 1, 0, [](int, int, int) { return true; }));
  for (int i = 0; i < s.reflectionCount - 1; ++i) {
    const Reflection& r = s.reflections[i];
    if (r.h == 0 && r.k == 0) {
      EXPECT_EQ(r.d, 0.0f);
      EXPECT_EQ(r.q, 0.0f);
    } else if (!even(r.h + r.k)) {
      EXPECT_EQ(r.d, -0.5f) << i;
      EXPECT_EQ(r.q, 100.0f) << i;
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
// 2001st ends the generation with one line on the diagnostics stream.
TEST_P(FullReflectionTable, KeepsTheFirst2000) {
  const FullCase& c = GetParam();
  auto p = generated(boxDeck(c.box[0], c.box[1], c.box[2], c.dMin, "1"));
  const RunState& s = p->state;
  const bool negative = c.dMin[0] == '-';
  auto expected = boxTriples(c.box[0], c.box[1], c.box[2],
                             [&](int h, int k, int l) { return negative || !(h == 0 && k == 0 && l == 0); });
  if (expected.size() > 2000) expected.resize(2000);
  EXPECT_EQ(s.reflectionCount, 2001);
  EXPECT_EQ(storedIndices(s), expected);
  const std::string notice = p->err.str();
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

// d = 1 / sqrt(h' G* h) with G* the inverse of the direct metric tensor, in
// double precision, for cells drawn at random.
TEST(ReflectionGeneration, DAgreesWithTheMetricTensorOverManyCells) {
  std::istringstream in;
  std::ostringstream out, err;
  cellan::Run run({}, in, out, err);
  run.report.open("/dev/null", run.deck);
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

    run.state = RunState{};
    run.state.cell = cell;
    computeCellMetric(run);
    run.state.hMax = 3;
    run.state.kMax = 3;
    run.state.lMax = 3;
    run.state.centring = 1;
    generateReflections(run);
    const RunState& s = run.state;
    ASSERT_EQ(s.reflectionCount, 7 * 7 * 7);
    for (int n = 0; n < s.reflectionCount - 1; ++n) {
      const Reflection& r = s.reflections[n];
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
