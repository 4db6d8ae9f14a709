// The primitive cell of a centred lattice: the fixed matrix of each
// centring code, its report section, and the cell handed to the reduction.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cellan/geometry.hpp"
#include "cellan/reduction.hpp"
#include "support/deck_builder.hpp"
#include "support/reference_cell.hpp"
#include "support/run_helpers.hpp"
#include "support/scratch_report.hpp"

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

// The lattice translations of each centring type (International Tables A,
// the conventional centred cells): the cell holds 1, 2, 2 and 4 lattice points.
struct CentringTranslations {
  std::int32_t code;
  std::vector<std::array<double, 3>> translations;  // besides the origin
};

const CentringTranslations kCentrings[] = {{kPrimitive, {}},
                               {kCCentred, {{0.5, 0.5, 0}}},
                               {kBodyCentred, {{0.5, 0.5, 0.5}}},
                               {kFaceCentred, {{0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}}}};

// Whether x is a lattice vector: an integer vector plus one of the translations.
bool isLatticeVector(const std::array<float, 3>& x, const CentringTranslations& c) {
  auto integral = [](double v) { return v == std::floor(v); };
  std::vector<std::array<double, 3>> offsets = c.translations;
  offsets.push_back({0, 0, 0});
  for (const auto& t : offsets)
    if (integral(x[0] - t[0]) && integral(x[1] - t[1]) && integral(x[2] - t[2])) return true;
  return false;
}

double determinant(const Matrix3& m) {
  const auto& e = m.m;
  return double(e[0][0]) * (double(e[1][1]) * e[2][2] - double(e[1][2]) * e[2][1]) -
         double(e[0][1]) * (double(e[1][0]) * e[2][2] - double(e[1][2]) * e[2][0]) +
         double(e[0][2]) * (double(e[1][0]) * e[2][1] - double(e[1][1]) * e[2][0]);
}

// Three lattice vectors spanning 1/n of the conventional cell, n its number
// of lattice points, are a primitive basis of the centred lattice.
TEST(PrimitiveMatrix, IsAPrimitiveBasisOfTheCentredLattice) {
  for (const CentringTranslations& c : kCentrings) {
    SCOPED_TRACE(::testing::Message() << "centring " << c.code);
    const std::optional<Matrix3> m = primitiveMatrixFor(c.code);
    ASSERT_TRUE(m.has_value());
    for (const auto& row : m->m) EXPECT_TRUE(isLatticeVector(row, c)) << row[0] << " " << row[1] << " " << row[2];
    EXPECT_EQ(std::fabs(determinant(*m)), 1.0 / double(1 + c.translations.size()));
    EXPECT_GT(determinant(*m), 0.0);  // a right-handed cell
  }
  for (std::int32_t code : {0, 5, 7, 9, -1}) EXPECT_FALSE(primitiveMatrixFor(code).has_value()) << code;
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
  DeckBuilder builder;
  builder.withSwitches("111011").withCell(c.cell[0], c.cell[1], c.cell[2], c.cell[3], c.cell[4], c.cell[5]);
  builder.centring = c.centring;
  const RunResult r = runDeck(deckText(builder));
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
  DeckBuilder builder;
  builder.withSwitches("111011").withCell("5.000000", "4.000000", "3.000000", "90.000000", "100.000000", "90.000000");
  builder.centring = "7";
  const RunResult r = runDeck(deckText(builder));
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

  builder.withSwitches("011011");
  const RunResult listed = runDeck(deckText(builder));
  EXPECT_EQ(listed.status, 0) << listed.diagnostics;
  const auto w = reportRecords(listed.report);
  const auto heading = std::find(w.begin(), w.end(), " A PRIMITIVE UNIT CELL IS OBTAINED BY THE MATRIX : ");
  ASSERT_NE(heading, w.end());
  EXPECT_EQ(std::vector<std::string>(heading + 1, heading + 4),
            std::vector<std::string>(kIdentityRows.begin(), kIdentityRows.end()));
}

// The cell handed to the reduction is the printed primitive cell in degrees:
// the rows of the centring matrix in the metric of the input cell, with the
// input cell's volume divided by its number of lattice points.
TEST(PrimitiveCell, ReturnsThePrimitiveCellOfTheCentredLattice) {
  const UnitCell cells[] = {{4, 4, 4, 90, 90, 90},
                            {10, 6, 8, 90, 105, 90},
                            {5, 5.5f, 6, 112, 113, 114},
                            {7.1f, 27.4f, 8.7f, 65.9f, 89, 100.1f},
                            {3.2f, 4.9f, 11.3f, 75, 82.5f, 97}};
  for (const UnitCell& cell : cells) {
    for (const CentringTranslations& c : kCentrings) {
      SCOPED_TRACE(::testing::Message() << "cell " << cell.a << " " << cell.b << " " << cell.c << " " << cell.alpha
                                        << " " << cell.beta << " " << cell.gamma << " centring " << c.code);
      ScratchReport e;
      const UnitCell p = makePrimitiveCell(e.report, metricOf(cell, CosineRule::OfStoredRadians), c.code);
      const std::array<double, 6> expected = cellOfRows({cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma}, primitiveMatrixFor(c.code)->m);
      const float got[6] = {p.a, p.b, p.c, p.alpha, p.beta, p.gamma};
      for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], expected[i], 2e-6 * expected[i]) << i;
      for (size_t i = 3; i < 6; ++i) EXPECT_NEAR(got[i], expected[i], 2e-4) << i;
      const double fraction = 1.0 / double(1 + c.translations.size());
      EXPECT_NEAR(cellVolume(p), double(cellVolume(cell)) * fraction, 2e-5 * cellVolume(cell));

      // Records 10 and 11 print the returned cell.
      const auto records = e.records();
      ASSERT_EQ(records.size(), 11u);
      for (size_t i = 0; i < 6; ++i) {
        const std::string& record = records[9 + i / 3];
        EXPECT_NEAR(std::stod(record.substr(10 + 20 * (i % 3), 10)), got[i], 5.1e-5) << record;
      }
    }
  }

  // The stated cells: an F cube a gives three face-diagonal halves a / sqrt 2;
  // a C-centred monoclinic cell gives (a + b)/2, b, c.
  ScratchReport f;
  const UnitCell fromF = makePrimitiveCell(f.report, metricOf({4, 4, 4, 90, 90, 90}, CosineRule::OfStoredRadians), 4);
  for (float x : {fromF.a, fromF.b, fromF.c}) EXPECT_NEAR(x, 4 / std::sqrt(2.0), 2e-6);
  EXPECT_NEAR(fromF.alpha, 120, 1e-4);
  EXPECT_NEAR(fromF.beta, 90, 1e-4);
  EXPECT_NEAR(fromF.gamma, 60, 1e-4);
  ScratchReport mono;
  const UnitCell fromC =
      makePrimitiveCell(mono.report, metricOf({10, 6, 8, 90, 105, 90}, CosineRule::OfStoredRadians), kCCentred);
  EXPECT_NEAR(fromC.a, 5.8310f, 5e-5f);
  EXPECT_NEAR(fromC.beta, 102.8227f, 5e-5f);
  EXPECT_NEAR(fromC.gamma, 59.0362f, 5e-5f);
}

// No matrix for the code: only the separator, and the input cell itself goes on.
TEST(PrimitiveCell, CodeWithoutMatrixReturnsTheInputCellBitForBit) {
  const UnitCell cell{5, 4, 3, 90, 100.125f, 90};
  for (std::int32_t code : {0, 7}) {
    ScratchReport e;
    const UnitCell p = makePrimitiveCell(e.report, metricOf(cell, CosineRule::OfStoredRadians), code);
    const float in[6] = {cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma};
    const float out[6] = {p.a, p.b, p.c, p.alpha, p.beta, p.gamma};
    for (size_t i = 0; i < 6; ++i)
      EXPECT_EQ(std::bit_cast<std::uint32_t>(out[i]), std::bit_cast<std::uint32_t>(in[i])) << code << " " << i;
    EXPECT_EQ(e.records(), (std::vector<std::string>{"", kStars, ""})) << code;
  }
}

}  // namespace
