// The primitive cell of a centred lattice: the fixed matrix of each
// centring code, its report section, and the cell handed to the reduction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cellan/numeric.hpp"
#include "cellan/run.hpp"
#include "support/deck_builder.hpp"
#include "support/enumeration_run.hpp"
#include "support/run_helpers.hpp"

using namespace cellan;
using namespace cellan::testing;

namespace {

const std::string kStars = " " + std::string(78, '*') + " ";
constexpr size_t kSectionStart = 5 + 14;  // the head echo, then the cell metric section

std::vector<std::string> afterMetric(const RunResult& r) {
  const auto records = reportRecords(r.report);
  if (records.size() < kSectionStart) return {};
  return {records.begin() + kSectionStart, records.end()};
}

TEST(PrimitiveMatrix, HoldsTheFourCentringMatricesExactly) {
  using Rows = std::array<std::array<float, 3>, 3>;
  const Rows expected[4] = {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
                            {{{0.5f, 0.5f, 0}, {0, 1, 0}, {0, 0, 1}}},
                            {{{1, 0, 0}, {0, 1, 0}, {0.5f, 0.5f, 0.5f}}},
                            {{{0.5f, 0.5f, 0}, {0, 0.5f, 0.5f}, {0.5f, -0.5f, 0}}}};  // (a - b)/2, not (a + c)/2
  for (std::int32_t code = 1; code <= 4; ++code) {
    Matrix3 m;
    ASSERT_TRUE(primitiveMatrixFor(code, m)) << code;
    EXPECT_EQ(m.m, expected[code - 1]) << code;
  }
  for (std::int32_t code : {0, 5, 7, 9, -1}) {
    Matrix3 m;
    EXPECT_FALSE(primitiveMatrixFor(code, m)) << code;
  }
}

struct PrimitiveCase {
  const char* name;
  std::array<std::string, 6> cell;
  const char* centring;
  std::array<std::string, 3> matrixRows;  // records 5 to 7
  std::string lengths, angles;            // records 10 and 11
};

class PrimitiveCellReport : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(PrimitiveCellReport, WritesTheMatrixAndTheNonReducedPrimitiveCell) {
  const PrimitiveCase& c = GetParam();
  DeckSpec spec;
  spec.withSwitches("111011").withCell(c.cell[0], c.cell[1], c.cell[2], c.cell[3], c.cell[4], c.cell[5]);
  spec.centring = c.centring;
  const RunResult r = runDeck(deckText(spec));
  EXPECT_EQ(r.status, 0) << r.diagnostics;
  const auto v = afterMetric(r);
  const std::vector<std::string> expected = {"",
                                             kStars,
                                             "",
                                             " A PRIMITIVE UNIT CELL IS OBTAINED BY THE MATRIX : ",
                                             c.matrixRows[0],
                                             c.matrixRows[1],
                                             c.matrixRows[2],
                                             "",
                                             " UNIT CELL PARAMETERS OF THE NON REDUCED PRIMITIVE CELL",
                                             c.lengths,
                                             c.angles,
                                             // the reduction follows directly
                                             "",
                                             "",
                                             "",
                                             kStars};
  EXPECT_EQ(std::vector<std::string>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(15, v.size()))),
            expected);
}

const std::array<std::string, 6> kCube4 = {"4.000000", "4.000000", "4.000000", "90.000000", "90.000000", "90.000000"};
const std::array<std::string, 3> kIdentityRows = {"                1.00                 .00                 .00",
                                                  "                 .00                1.00                 .00",
                                                  "                 .00                 .00                1.00"};
const std::array<std::string, 3> kCRows = {"                 .50                 .50                 .00",
                                           "                 .00                1.00                 .00",
                                           "                 .00                 .00                1.00"};

INSTANTIATE_TEST_SUITE_P(
    Centrings, PrimitiveCellReport,
    ::testing::Values(
        PrimitiveCase{"P",
                      {"5.000000", "5.500000", "6.000000", "112.000000", "113.000000", "114.000000"},
                      "1",
                      kIdentityRows,
                      "              5.0000              5.5000              6.0000",
                      "            112.0000            113.0000            114.0000"},
        PrimitiveCase{"CCube", kCube4, "2", kCRows, "              2.8284              4.0000              4.0000",
                      "             90.0000             90.0000             45.0000"},
        PrimitiveCase{"ICube",
                      kCube4,
                      "3",
                      {"                1.00                 .00                 .00",
                       "                 .00                1.00                 .00",
                       "                 .50                 .50                 .50"},
                      "              4.0000              4.0000              3.4641",
                      "             54.7356             54.7356             90.0000"},
        PrimitiveCase{"FCube",
                      kCube4,
                      "4",
                      {"                 .50                 .50                 .00",
                       "                 .00                 .50                 .50",
                       "                 .50                -.50                 .00"},
                      "              2.8284              2.8284              2.8284",
                      "            120.0000             90.0000             60.0000"},
        PrimitiveCase{"CMonoclinic",
                      {"10.000000", "6.000000", "8.000000", "90.000000", "105.000000", "90.000000"},
                      "2",
                      kCRows,
                      "              5.8310              6.0000              8.0000",
                      "             90.0000            102.8227             59.0362"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without the reflection listing a centring code outside 1 to 4 reaches the
// phase as read: only the separator is written and the reduction starts from
// the deck's cell. With the listing the code has become 1 by then.
TEST(PrimitiveCell, CodeOutsideOneToFourHandsOnTheDeckCell) {
  DeckSpec spec;
  spec.withSwitches("111011").withCell("5.000000", "4.000000", "3.000000", "90.000000", "100.000000", "90.000000");
  spec.centring = "7";
  const RunResult r = runDeck(deckText(spec));
  EXPECT_EQ(r.status, 0) << r.diagnostics;
  const auto v = afterMetric(r);
  ASSERT_GE(v.size(), 22u);
  EXPECT_EQ(std::vector<std::string>(v.begin(), v.begin() + 10),
            (std::vector<std::string>{"", kStars, "", "", "", "", kStars, "", "   >>>  DETERMINATION OF THE NIGGLI CELL  <<<",
                                      ""}));
  // 5, 4, 3 with beta 100: reordered to 3, 4, 5 with the same volume.
  EXPECT_EQ(v[18], " UNIT CELL PARAMETERS OF THE NIGGLI UNIT CELL ");
  EXPECT_EQ(v[19], "        3.0000      4.0000      5.0000");
  EXPECT_EQ(v[21], " CELL VOLUME =     59.088 A**3 ");

  spec.withSwitches("011011");
  const RunResult listed = runDeck(deckText(spec));
  EXPECT_EQ(listed.status, 0) << listed.diagnostics;
  const auto w = reportRecords(listed.report);
  const auto heading = std::find(w.begin(), w.end(), " A PRIMITIVE UNIT CELL IS OBTAINED BY THE MATRIX : ");
  ASSERT_NE(heading, w.end());
  EXPECT_EQ(std::vector<std::string>(heading + 1, heading + 4),
            std::vector<std::string>(kIdentityRows.begin(), kIdentityRows.end()));
}

// The phase leaves the primitive cell in degrees for the reduction, and the
// cosines of the entry cell.
TEST(PrimitiveCell, LeavesTheCellInDegreesAndTheEntryCosines) {
  EnumerationRun e;
  e.setCell({10, 6, 8, 90, 105, 90}, 1, 1);
  e.state.centring = kCCentred;
  const float entryCosBeta = store(cos(widen(e.state.cell.beta)));
  makePrimitiveCell(e.run);
  const RunState& s = e.state;
  const TransformedCell& t = s.transformedCell;
  EXPECT_EQ(s.cell.a, t.a);
  EXPECT_EQ(s.cell.b, t.b);
  EXPECT_EQ(s.cell.c, t.c);
  EXPECT_EQ(s.cell.alpha, t.alpha);
  EXPECT_EQ(s.cell.beta, t.beta);
  EXPECT_EQ(s.cell.gamma, t.gamma);
  EXPECT_EQ(s.cellAnglesDeg, (std::array<float, 3>{t.alpha, t.beta, t.gamma}));
  EXPECT_EQ(s.cosBeta, entryCosBeta);
  EXPECT_NEAR(s.cell.beta, 102.8227f, 5e-5f);
  EXPECT_EQ(s.transformMatrix.m[0], (std::array<float, 3>{0.5f, 0.5f, 0}));

  // No matrix: the angles go back to the degrees of cellAnglesDeg, nothing else changes.
  EnumerationRun other;
  other.setCell({5, 4, 3, 90, 100, 90}, 1, 1);
  other.state.centring = 0;
  const float cosBeta = other.state.cosBeta;
  makePrimitiveCell(other.run);
  EXPECT_EQ(other.state.cell.a, 5.0f);
  EXPECT_EQ(other.state.cell.beta, 100.0f);
  EXPECT_EQ(other.state.cell.gamma, 90.0f);
  EXPECT_EQ(other.state.cosBeta, cosBeta);
  EXPECT_EQ(other.records(), (std::vector<std::string>{"", kStars, ""}));
}

}  // namespace
