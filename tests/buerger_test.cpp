// The comparison of one transformed cell with the reference cell within the
// errors, and the Buerger test: the matrices that keep the three axis
// lengths and give a cell whose angles all lie on one side of 90 - e.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cellan/run.hpp"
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

// 1 + 3 * 2^-23: |a - 5| is 4 - 3 * 2^-23 at extended precision and rounds
// (half to even) to 4 - 2^-21 when stored.
const float kJustAboveOne = 1.0f + std::ldexp(3.0f, -23);
const float kStoredDifference = 4.0f - std::ldexp(1.0f, -21);

struct ComparisonCase {
  const char* name;
  ReferenceCell reference;  // the matrix works on this cell
  Rows matrix;
  std::int32_t buergerSwitch;
  int matchCount, axisScore;
  std::vector<std::string> records;  // the block written, if any
};

class Comparison : public ::testing::TestWithParam<ComparisonCase> {};

TEST_P(Comparison, ScoresTheTransformedCellAndWritesItsBlock) {
  const ComparisonCase& c = GetParam();
  EnumerationRun e;
  e.setCell(c.reference, 1, c.buergerSwitch);
  e.state.trialMatrix.m = c.matrix;
  compareTransformedCell(e.run);
  EXPECT_EQ(e.state.comparison.matchCount, c.matchCount);
  EXPECT_EQ(e.state.comparison.axisScore, c.axisScore);
  EXPECT_EQ(e.records(), c.records);
  const bool cellBlock = !c.records.empty() && c.buergerSwitch != 8;
  const bool axesBlock = !c.records.empty() && c.buergerSwitch == 8;
  EXPECT_EQ(e.state.cellPreservingCount, cellBlock ? 1 : 0);
  EXPECT_EQ(e.state.axisPreservingCount, axesBlock ? 1 : 0);
  if (cellBlock) {
    const TransformedCell& t = e.state.transformedCell;
    EXPECT_EQ(e.state.meanCellSums, (std::array<float, 6>{t.a, t.b, t.c, t.alpha, t.beta, t.gamma}));
  } else {
    EXPECT_EQ(e.state.meanCellSums, (std::array<float, 6>{}));
  }
}

const ReferenceCell kRhombohedral60 = withErrors({5, 5, 5, 60, 60, 60}, 0.01f, 0.1f);

INSTANTIATE_TEST_SUITE_P(
    Cells, Comparison,
    ::testing::Values(
        // Angle errors 0.1: both groups of the right-angle condition use the threshold 89.9.
        ComparisonCase{"LowerGroup",
                       kRhombohedral60,
                       kIdentity,
                       8,
                       6,
                       5,
                       {" THE FOLLOWING MATRIX LEAVE THE AXES UNCHANGED ",
                        "    1.00     .00     .00              5.0000       5.0000       5.0000",
                        "     .00    1.00     .00             60.0000      60.0000      60.0000",
                        "     .00     .00    1.00", " THE DEVIATION OF THIS CELL IS  90.00DEGREES"}},
        ComparisonCase{"NeitherGroup", withErrors({5, 5, 5, 89.95f, 89.95f, 85}, 0.01f, 0.1f), kIdentity, 8, 6, 3, {}},
        ComparisonCase{"UpperGroup",
                       withErrors({5, 5, 5, 90, 90, 95}, 0.01f, 0.1f),
                       kIdentity,
                       8,
                       6,
                       5,
                       {" THE FOLLOWING MATRIX LEAVE THE AXES UNCHANGED ",
                        "    1.00     .00     .00              5.0000       5.0000       5.0000",
                        "     .00    1.00     .00             90.0000      90.0000      95.0000",
                        "     .00     .00    1.00", " THE DEVIATION OF THIS CELL IS   5.00DEGREES"}},
        // Exactly 90 with errors 0 is on the threshold: neither group holds.
        ComparisonCase{"RectangularWithZeroErrors", withErrors({5, 5, 5, 90, 90, 90}, 0, 0), kIdentity, 8, 6, 3, {}},
        // The same cell in the multiplicity test: all six within their errors of 0.
        ComparisonCase{"RectangularWithZeroErrorsUnchanged",
                       withErrors({5, 5, 5, 90, 90, 90}, 0, 0),
                       kIdentity,
                       0,
                       6,
                       3,
                       {" THE FOLLOWING MATRIX LEAVE THE CELL UNCHANGED ",
                        "    1.00     .00     .00              5.0000       5.0000       5.0000",
                        "     .00    1.00     .00             90.0000      90.0000      90.0000",
                        "     .00     .00    1.00"}},
        // The axes block does not look at the angle differences: 120, 120, 90
        // against 60, 60, 60 still keeps the axes.
        ComparisonCase{"AxesKeptAnglesChanged",
                       kRhombohedral60,
                       {{{-1, 0, 0}, {0, -1, 1}, {0, 1, 0}}},
                       8,
                       3,
                       5,
                       {" THE FOLLOWING MATRIX LEAVE THE AXES UNCHANGED ",
                        "   -1.00     .00     .00              5.0000       5.0000       5.0000",
                        "     .00   -1.00    1.00            120.0000     120.0000      90.0000",
                        "     .00    1.00     .00", " THE DEVIATION OF THIS CELL IS  60.00DEGREES"}},
        // In the multiplicity test a matrix that keeps only the axes is neither reported nor counted.
        ComparisonCase{"AxesKeptInMultiplicityMode", kRhombohedral60, {{{-1, 0, 0}, {0, -1, 1}, {0, 1, 0}}}, 0, 3, 5, {}},
        // A difference equal to its error is within it; one float below is not.
        ComparisonCase{"DifferenceEqualToError",
                       {3, 5, 7, 90, 90, 90, 2, 2, 0.01f, 0.01f, 0.01f, 0.01f},
                       kSwapAB,
                       0,
                       6,
                       5,
                       {" THE FOLLOWING MATRIX LEAVE THE CELL UNCHANGED ",
                        "     .00    1.00     .00              5.0000       3.0000       7.0000",
                        "   -1.00     .00     .00             90.0000      90.0000      90.0000",
                        "     .00     .00    1.00"}},
        ComparisonCase{"DifferenceJustAboveError",
                       {3, 5, 7, 90, 90, 90, 1.9999999f, 1.9999999f, 0.01f, 0.01f, 0.01f, 0.01f},
                       kSwapAB,
                       0,
                       4,
                       3,
                       {}},
        // The difference of a is compared as stored, that of b as formed:
        // the same numbers are within the error for a and not for b.
        ComparisonCase{"StoredDifferenceForAOnly",
                       {kJustAboveOne, 5, 7, 90, 90, 90, kStoredDifference, kStoredDifference, 0.01f, 0.01f, 0.01f,
                        0.01f},
                       kSwapAB,
                       0,
                       5,
                       4,
                       {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CellComparison, StoresTheDifferencesAndTheDeviation) {
  EnumerationRun e;
  e.setCell({kJustAboveOne, 5, 7, 90, 90, 90, 0, 0, 0, 0, 0, 0}, 1, 8);
  e.state.trialMatrix.m = kSwapAB;
  compareTransformedCell(e.run);
  const CellComparison& cmp = e.state.comparison;
  EXPECT_EQ(cmp.differences[0], kStoredDifference);
  EXPECT_EQ(cmp.differences[1], kStoredDifference);
  EXPECT_EQ(cmp.differences[2], 0.0f);

  e.setCell(withErrors({5, 5, 5, 60, 60, 60}, 0.01f, 0.1f), 1, 8);
  e.state.trialMatrix.m = {{{-1, 0, 0}, {0, -1, 1}, {0, 1, 0}}};
  compareTransformedCell(e.run);
  const TransformedCell& t = e.state.transformedCell;
  const float deviation = static_cast<float>((std::fabs(static_cast<long double>(t.alpha) - 90.0L) +
                                              std::fabs(static_cast<long double>(t.beta) - 90.0L)) +
                                             std::fabs(static_cast<long double>(t.gamma) - 90.0L));
  EXPECT_EQ(e.state.comparison.deviation, deviation);
  EXPECT_NEAR(deviation, 60.0f, 1e-3f);
}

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
  DeckSpec spec;
  spec.withSwitches("111101");
  const RunResult r = runDeck(deckText(spec));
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
  DeckSpec spec;
  spec.withSwitches("110181").withCell("4.000000", "5.000000", "6.000000", "90.000000", "100.000000", "90.000000");
  const RunResult r = runDeck(deckText(spec));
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
  DeckSpec spec;
  spec.withSwitches("110103").withCell("4.000000", "5.000000", "6.000000", "90.000000", "100.000000", "90.000000");
  const RunResult r = runDeck(deckText(spec));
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
