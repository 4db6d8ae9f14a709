// The comparison of one transformed cell with the reference cell within the
// errors, and the Buerger test: the matrices that keep the three axis
// lengths and give a cell whose angles all lie on one side of 90 - e.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "cellan/geometry.hpp"
#include "cellan/lattice_symmetry.hpp"
#include "support/deck_builder.hpp"
#include "support/enumeration_run.hpp"
#include "support/run_helpers.hpp"

using namespace cellan;
using namespace cellan::testing;

namespace {

using Rows = std::array<std::array<float, 3>, 3>;
constexpr Rows kIdentity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
// a and b exchanged, with the sign that keeps the determinant +1.
constexpr Rows kSwapAB = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};

constexpr ComparisonMode kMultiplicity = ComparisonMode::Multiplicity;
constexpr ComparisonMode kBuerger = ComparisonMode::Buerger;

// 1 + 3 * 2^-23: |a - 5| is 4 - 3 * 2^-23 at extended precision and rounds
// (half to even) to 4 - 2^-21 when stored.
const float kJustAboveOne = 1.0f + std::ldexp(3.0f, -23);
const float kStoredDifference = 4.0f - std::ldexp(1.0f, -21);

struct ComparisonCase {
  const char* name;
  ReferenceCell reference;  // the matrix works on this cell
  Rows matrix;
  ComparisonMode mode;
  int matchCount;
  bool lengthsKept, anglesOnOneSide;
  std::vector<std::string> records;  // the block written, if any
};

class Comparison : public ::testing::TestWithParam<ComparisonCase> {};

// The two tests of a matrix, the block it writes and what it adds to the tally:
// one count of its mode for a block, and in multiplicity mode the new cell
// itself to the sums of the mean cell.
TEST_P(Comparison, ScoresTheTransformedCellAndWritesItsBlock) {
  const ComparisonCase& c = GetParam();
  const SymmetryReference reference = referenceOf(c.reference);
  const Matrix3 trial{c.matrix};
  const TransformedCell t = transformCell(reference.metric, trial, SumGrouping::Comparison);
  const CellComparison cmp = compareCells(reference.metric, t, reference.errors);
  EXPECT_EQ(cmp.matchCount, c.matchCount);
  EXPECT_EQ(cmp.lengthsKept, c.lengthsKept);
  EXPECT_EQ(cmp.anglesOnOneSide, c.anglesOnOneSide);

  EnumerationRun e;
  SymmetryTally tally;
  compareTransformedCell(e.report, reference, trial, c.mode, tally);
  EXPECT_EQ(e.records(), c.records);
  const bool cellBlock = !c.records.empty() && c.mode == ComparisonMode::Multiplicity;
  const bool axesBlock = !c.records.empty() && c.mode == ComparisonMode::Buerger;
  EXPECT_EQ(tally.cellPreservingCount, cellBlock ? 1 : 0);
  EXPECT_EQ(tally.axisPreservingCount, axesBlock ? 1 : 0);
  EXPECT_EQ(tally.meanCellSums,
            cellBlock ? (std::array<float, 6>{t.a, t.b, t.c, t.alpha, t.beta, t.gamma}) : (std::array<float, 6>{}));
  // The enumeration counts the matrices it tests; one comparison does not.
  EXPECT_EQ(tally.matricesTested, 0);
}

const ReferenceCell kRhombohedral60 = withErrors({5, 5, 5, 60, 60, 60}, 0.01f, 0.1f);

INSTANTIATE_TEST_SUITE_P(
    Cells, Comparison,
    ::testing::Values(
        // Angle errors 0.1: both groups of the right-angle condition use the threshold 89.9.
        ComparisonCase{"LowerGroup",
                       kRhombohedral60,
                       kIdentity,
                       kBuerger,
                       6,
                       true, true,
                       {" THE FOLLOWING MATRIX LEAVE THE AXES UNCHANGED ",
                        "    1.00     .00     .00              5.0000       5.0000       5.0000",
                        "     .00    1.00     .00             60.0000      60.0000      60.0000",
                        "     .00     .00    1.00", " THE DEVIATION OF THIS CELL IS  90.00DEGREES"}},
        ComparisonCase{"NeitherGroup", withErrors({5, 5, 5, 89.95f, 89.95f, 85}, 0.01f, 0.1f), kIdentity, kBuerger, 6, true, false, {}},
        ComparisonCase{"UpperGroup",
                       withErrors({5, 5, 5, 90, 90, 95}, 0.01f, 0.1f),
                       kIdentity,
                       kBuerger,
                       6,
                       true, true,
                       {" THE FOLLOWING MATRIX LEAVE THE AXES UNCHANGED ",
                        "    1.00     .00     .00              5.0000       5.0000       5.0000",
                        "     .00    1.00     .00             90.0000      90.0000      95.0000",
                        "     .00     .00    1.00", " THE DEVIATION OF THIS CELL IS   5.00DEGREES"}},
        // Exactly 90 with errors 0 is on the threshold: neither group holds.
        ComparisonCase{"RectangularWithZeroErrors", withErrors({5, 5, 5, 90, 90, 90}, 0, 0), kIdentity, kBuerger, 6, true, false, {}},
        // The same cell in the multiplicity test: all six within their errors of 0.
        ComparisonCase{"RectangularWithZeroErrorsUnchanged",
                       withErrors({5, 5, 5, 90, 90, 90}, 0, 0),
                       kIdentity,
                       kMultiplicity,
                       6,
                       true, false,
                       {" THE FOLLOWING MATRIX LEAVE THE CELL UNCHANGED ",
                        "    1.00     .00     .00              5.0000       5.0000       5.0000",
                        "     .00    1.00     .00             90.0000      90.0000      90.0000",
                        "     .00     .00    1.00"}},
        // The axes block does not look at the angle differences: 120, 120, 90
        // against 60, 60, 60 still keeps the axes.
        ComparisonCase{"AxesKeptAnglesChanged",
                       kRhombohedral60,
                       {{{-1, 0, 0}, {0, -1, 1}, {0, 1, 0}}},
                       kBuerger,
                       3,
                       true, true,
                       {" THE FOLLOWING MATRIX LEAVE THE AXES UNCHANGED ",
                        "   -1.00     .00     .00              5.0000       5.0000       5.0000",
                        "     .00   -1.00    1.00            120.0000     120.0000      90.0000",
                        "     .00    1.00     .00", " THE DEVIATION OF THIS CELL IS  60.00DEGREES"}},
        // In the multiplicity test a matrix that keeps only the axes is neither reported nor counted.
        ComparisonCase{"AxesKeptInMultiplicityMode", kRhombohedral60, {{{-1, 0, 0}, {0, -1, 1}, {0, 1, 0}}}, kMultiplicity, 3, true, true, {}},
        // A difference equal to its error is within it; one float below is not.
        ComparisonCase{"DifferenceEqualToError",
                       {3, 5, 7, 90, 90, 90, 2, 2, 0.01f, 0.01f, 0.01f, 0.01f},
                       kSwapAB,
                       kMultiplicity,
                       6,
                       true, true,
                       {" THE FOLLOWING MATRIX LEAVE THE CELL UNCHANGED ",
                        "     .00    1.00     .00              5.0000       3.0000       7.0000",
                        "   -1.00     .00     .00             90.0000      90.0000      90.0000",
                        "     .00     .00    1.00"}},
        ComparisonCase{"DifferenceJustAboveError",
                       {3, 5, 7, 90, 90, 90, 1.9999999f, 1.9999999f, 0.01f, 0.01f, 0.01f, 0.01f},
                       kSwapAB,
                       kMultiplicity,
                       4,
                       false, true,
                       {}},
        // The difference of a is compared as stored, that of b as formed:
        // the same numbers are within the error for a and not for b.
        ComparisonCase{"StoredDifferenceForAOnly",
                       {kJustAboveOne, 5, 7, 90, 90, 90, kStoredDifference, kStoredDifference, 0.01f, 0.01f, 0.01f,
                        0.01f},
                       kSwapAB,
                       kMultiplicity,
                       5,
                       false, true,
                       {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CellComparison, StoresEachDifferenceAsTheReferenceMinusTheNewValueMadePositive) {
  const SymmetryReference reference = referenceOf({kJustAboveOne, 5, 7, 90, 90, 90, 0, 0, 0, 0, 0, 0});
  const TransformedCell t = transformCell(reference.metric, Matrix3{kSwapAB}, SumGrouping::Comparison);
  const CellComparison cmp = compareCells(reference.metric, t, reference.errors);
  EXPECT_EQ(cmp.differences[0], kStoredDifference);  // |kJustAboveOne - 5|
  EXPECT_EQ(cmp.differences[1], kStoredDifference);  // |5 - kJustAboveOne|
  EXPECT_EQ(cmp.differences[2], 0.0f);
}

// The deviation of a new cell from a rectangular one, |alpha' - 90| +
// |beta' - 90| + |gamma' - 90|, against the angles of the new cell worked
// out in double precision from the metric tensor G' = M G M^T, and as the
// axes block prints it.
struct DeviationCase {
  const char* name;
  ReferenceCell reference;
  Rows matrix;
  double deviation;  // degrees, from the geometry of the case
};

// The new cell's angles in degrees from its metric tensor, in double.
std::array<double, 3> anglesInDouble(const ReferenceCell& r, const Rows& m) {
  const double pi = std::acos(-1.0);
  const double length[3] = {r.a, r.b, r.c};
  const double angle[3] = {r.alpha * pi / 180, r.beta * pi / 180, r.gamma * pi / 180};
  double g[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) g[i][j] = length[i] * length[j] * (i == j ? 1.0 : std::cos(angle[3 - i - j]));
  double h[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) h[i][j] += m[i][k] * g[k][l] * m[j][l];
  auto between = [&](int i, int j) { return std::acos(h[i][j] / std::sqrt(h[i][i] * h[j][j])) * 180 / pi; };
  return {between(1, 2), between(0, 2), between(0, 1)};
}

class Deviation : public ::testing::TestWithParam<DeviationCase> {};

TEST_P(Deviation, IsTheSumOfTheNewAnglesDistancesFromNinetyDegrees) {
  const DeviationCase& c = GetParam();
  const std::array<double, 3> angles = anglesInDouble(c.reference, c.matrix);
  const double inDouble = std::fabs(angles[0] - 90) + std::fabs(angles[1] - 90) + std::fabs(angles[2] - 90);
  EXPECT_NEAR(inDouble, c.deviation, 1e-9);

  const SymmetryReference reference = referenceOf(c.reference);
  const TransformedCell t = transformCell(reference.metric, Matrix3{c.matrix}, SumGrouping::Comparison);
  EXPECT_NEAR(compareCells(reference.metric, t, reference.errors).deviation, inDouble, 1e-3);

  EnumerationRun e;
  SymmetryTally tally;
  compareTransformedCell(e.report, reference, Matrix3{c.matrix}, kBuerger, tally);
  const auto records = e.records();
  ASSERT_EQ(records.size(), 5u);
  const std::string prefix = " THE DEVIATION OF THIS CELL IS ";
  ASSERT_EQ(records[4].substr(0, prefix.size()), prefix);
  EXPECT_EQ(records[4].substr(prefix.size() + 6), "DEGREES");
  EXPECT_NEAR(std::stod(records[4].substr(prefix.size(), 6)), inDouble, 0.005 + 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    KnownCells, Deviation,
    ::testing::Values(
        DeviationCase{"Cube", withErrors({5, 5, 5, 90, 90, 90}, 0.01f, 0.01f), kIdentity, 0},
        DeviationCase{"Monoclinic", withErrors({4, 5, 6, 90, 100, 90}, 0.01f, 0.01f), kIdentity, 10},
        DeviationCase{"Rhombohedral60", kRhombohedral60, kIdentity, 90},
        // a' = -a, b' = c - b, c' = b: the angles 120, 120, 90.
        DeviationCase{"Rhombohedral60Transformed", kRhombohedral60, {{{-1, 0, 0}, {0, -1, 1}, {0, 1, 0}}}, 60},
        // a' = b, b' = -a - b: a hexagonal cell keeps its 120 degree gamma.
        DeviationCase{"Hexagonal", withErrors({3, 3, 5, 90, 90, 120}, 0.01f, 0.01f),
                      {{{0, 1, 0}, {-1, -1, 0}, {0, 0, 1}}}, 30},
        DeviationCase{"Triclinic", withErrors({5, 5.5f, 6, 112, 113, 114}, 0.01f, 0.01f), kIdentity, 69}),
    [](const auto& info) { return std::string(info.param.name); });

// The Buerger test through the driver.

const std::string kStars = " " + std::string(78, '*') + " ";
constexpr size_t kSectionStart = 5 + 14;  // the head echo, then the cell metric section
const std::string kAxesTitle = " THE FOLLOWING MATRIX LEAVE THE AXES UNCHANGED ";

std::vector<std::string> afterMetric(const RunResult& r) {
  const auto records = reportRecords(r.report);
  if (records.size() < kSectionStart) return {};
  return {records.begin() + kSectionStart, records.end()};
}

size_t indexOf(const std::vector<std::string>& v, const std::string& record, size_t from = 0) {
  const auto it = std::find(v.begin() + static_cast<std::ptrdiff_t>(std::min(from, v.size())), v.end(), record);
  return static_cast<size_t>(it - v.begin());
}

std::vector<std::string> tail(const std::vector<std::string>& v, size_t count) {
  return {v.end() - static_cast<std::ptrdiff_t>(std::min(count, v.size())), v.end()};
}

std::vector<std::string> buergerSummary(const std::string& tested, const std::string& kept) {
  return {tested, "", "", " RESULT OF THE  BUERGER TEST ", kept};
}

// Switch 4 is 1 in the deck, but the Buerger test needs the reduced cell.
TEST(BuergerTest, ReducesTheCubeAndKeepsItsAxesWithTwentyFourMatrices) {
  DeckBuilder builder;
  builder.withSwitches("111101");
  const RunResult r = runDeck(deckText(builder));
  EXPECT_EQ(r.status, 0) << r.diagnostics;
  EXPECT_NE(r.console.find("Stop - Program terminated."), std::string::npos);
  const auto v = afterMetric(r);
  const size_t niggliEnd = indexOf(v, " CELL VOLUME =    125.000 A**3 ");  // the reduced cell's volume
  ASSERT_LT(niggliEnd, v.size());
  // The Niggli section's separator, then the heading and an empty record.
  EXPECT_EQ(std::vector<std::string>(v.begin() + static_cast<std::ptrdiff_t>(niggliEnd) + 1,
                                     v.begin() + static_cast<std::ptrdiff_t>(niggliEnd) + 6),
            (std::vector<std::string>{"", kStars, "", "  >>> BUERGER  TEST <<<", ""}));
  const size_t first = niggliEnd + 6;
  EXPECT_EQ(std::vector<std::string>(v.begin() + static_cast<std::ptrdiff_t>(first),
                                     v.begin() + static_cast<std::ptrdiff_t>(first) + 5),
            (std::vector<std::string>{kAxesTitle, "    1.00     .00     .00              5.0000       5.0000       5.0000",
                                      "     .00   -1.00     .00             90.0000      90.0000      90.0000",
                                      "     .00     .00   -1.00", " THE DEVIATION OF THIS CELL IS    .00DEGREES"}));
  ASSERT_EQ(v.size(), first + 24 * 5 + 5);
  for (size_t block = 0; block < 24; ++block) {
    EXPECT_EQ(v[first + 5 * block], kAxesTitle);
    EXPECT_EQ(v[first + 5 * block + 4], " THE DEVIATION OF THIS CELL IS    .00DEGREES");
  }
  // No separator after the summary: the report ends with record 16.
  EXPECT_EQ(tail(v, 5), buergerSummary(" 3480 MATRICES HAVE BEEN TESTED", " 24 MATRICES LEAVE THE AXES UNCHANGED "));
}

// A deck value of 8 in switch 5 runs the matrix multiplicity test in Buerger
// mode on the deck's cell, and the Buerger test itself never comes.
TEST(BuergerTest, DeckValueEightMakesTheMultiplicityTestABuergerTest) {
  DeckBuilder builder;
  builder.withSwitches("110181").withCell("4.000000", "5.000000", "6.000000", "90.000000", "100.000000", "90.000000");
  const RunResult r = runDeck(deckText(builder));
  EXPECT_EQ(r.status, 0) << r.diagnostics;
  const std::vector<std::string> expected = {"",
                                             kStars,
                                             "",
                                             "  >>>  MATRIX MULTIPLICITY TEST <<<",
                                             "",
                                             kAxesTitle,
                                             "   -1.00     .00     .00              4.0000       5.0000       6.0000",
                                             "     .00    1.00     .00             90.0000     100.0000      90.0000",
                                             "     .00     .00   -1.00",
                                             " THE DEVIATION OF THIS CELL IS  10.00DEGREES",
                                             kAxesTitle,
                                             "    1.00     .00     .00              4.0000       5.0000       6.0000",
                                             "     .00    1.00     .00             90.0000     100.0000      90.0000",
                                             "     .00     .00    1.00",
                                             " THE DEVIATION OF THIS CELL IS  10.00DEGREES",
                                             " 3480 MATRICES HAVE BEEN TESTED",
                                             "",
                                             "",
                                             " RESULT OF THE  BUERGER TEST ",
                                             "  2 MATRICES LEAVE THE AXES UNCHANGED "};
  EXPECT_EQ(afterMetric(r), expected);
}

// Range 3 defers the multiplicity test to the reduced cell; the Buerger test
// follows it there: two range-1 enumerations, the normal summary first.
TEST(BuergerTest, FollowsTheDeferredMultiplicityTestOnTheReducedCell) {
  DeckBuilder builder;
  builder.withSwitches("110103").withCell("4.000000", "5.000000", "6.000000", "90.000000", "100.000000", "90.000000");
  const RunResult r = runDeck(deckText(builder));
  EXPECT_EQ(r.status, 0) << r.diagnostics;
  const auto v = afterMetric(r);
  const size_t notice = indexOf(v, " THE CALCULATION OF THE MATRIX MULTIPLICITY NEEDS ");
  const size_t niggli = indexOf(v, "   >>>  DETERMINATION OF THE NIGGLI CELL  <<<");
  const size_t firstCount = indexOf(v, " 3480 MATRICES HAVE BEEN TESTED");
  const size_t heading = indexOf(v, "  >>> BUERGER  TEST <<<");
  const size_t secondCount = indexOf(v, " 3480 MATRICES HAVE BEEN TESTED", firstCount + 1);
  EXPECT_LT(notice, niggli);
  EXPECT_LT(niggli, firstCount);
  EXPECT_LT(firstCount, heading);
  EXPECT_LT(heading, secondCount);
  ASSERT_LT(secondCount, v.size());
  EXPECT_EQ(std::count(v.begin(), v.end(), "   >>>  DETERMINATION OF THE NIGGLI CELL  <<<"), 1);
  EXPECT_EQ(std::vector<std::string>(v.begin() + static_cast<std::ptrdiff_t>(firstCount),
                                     v.begin() + static_cast<std::ptrdiff_t>(heading) + 2),
            (std::vector<std::string>{" 3480 MATRICES HAVE BEEN TESTED", "", " RESULTS OF THE MATRIX MULTIPLICITY TEST ",
                                      "", " 2 MATRICES LEAVE THE CELL UNCHANGED", "",
                                      " MEAN UNIT CELL VALUES CALCULATED BY THESE MATRICES",
                                      "        4.0000      5.0000      6.0000", "       90.0000    100.0000     90.0000",
                                      "", kStars, "", "  >>> BUERGER  TEST <<<", ""}));
  EXPECT_EQ(std::count(v.begin(), v.end(), kAxesTitle), 2);
  EXPECT_EQ(tail(v, 5), buergerSummary(" 3480 MATRICES HAVE BEEN TESTED", "  2 MATRICES LEAVE THE AXES UNCHANGED "));
}

}  // namespace
