// The cell spanned by the rows of a 3x3 matrix, and its report section.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "cellan/numeric.hpp"
#include "cellan/run.hpp"
#include "support/deck_builder.hpp"
#include "support/run_helpers.hpp"

using namespace cellan;
using namespace cellan::testing;

namespace {

using Rows = std::array<std::array<std::string, 3>, 3>;

// 15 blanks before each F5.2 field; 10 blanks before each F10.4 field.
std::string matrixRow(const std::string& x, const std::string& y, const std::string& z) {
  auto field = [](const std::string& v) { return std::string(15 + 5 - v.size(), ' ') + v; };
  return field(x) + field(y) + field(z);
}
std::string cellRow(const std::string& x, const std::string& y, const std::string& z) {
  auto field = [](const std::string& v) { return std::string(10 + 10 - v.size(), ' ') + v; };
  return field(x) + field(y) + field(z);
}

const std::string kStars = " " + std::string(78, '*') + " ";
constexpr size_t kSectionStart = 5 + 14;  // the head echo, then the cell metric section

struct TransformCase {
  const char* name;
  std::array<std::string, 6> cell;
  Rows matrix;
  std::array<std::string, 3> printedRows[3];  // records 6 to 8
  std::vector<std::string> cellRecords;       // records 12 to 14; empty when the run fails before 12
  const char* diagnostic;
};
void PrintTo(const TransformCase& c, std::ostream* os) { *os << c.name; }

class UserMatrixReport : public ::testing::TestWithParam<TransformCase> {};

TEST_P(UserMatrixReport, WritesTheMatrixAndTheCalculatedCell) {
  const TransformCase& c = GetParam();
  DeckSpec spec;
  spec.withSwitches("101111").withCell(c.cell[0], c.cell[1], c.cell[2], c.cell[3], c.cell[4], c.cell[5]);
  spec.matrix = c.matrix;
  const RunResult r = runDeck(deckText(spec));

  std::vector<std::string> expected = {"", kStars, "", " UNIT CELL TRANSFORMATION BY THE FOLLOWING MATRIX :",
                                       "  WITH ( A B C ) AS COLUMN VECTOR"};
  for (const auto& p : c.printedRows) expected.push_back(matrixRow(p[0], p[1], p[2]));
  expected.insert(expected.end(), {"", "", " CALCULATED UNIT CELL PARAMETERS  "});
  expected.insert(expected.end(), c.cellRecords.begin(), c.cellRecords.end());

  const auto records = reportRecords(r.report);
  ASSERT_GE(records.size(), kSectionStart);
  EXPECT_EQ(std::vector<std::string>(records.begin() + kSectionStart, records.end()), expected);
  if (*c.diagnostic) {
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.diagnostics.find(c.diagnostic), std::string::npos) << r.diagnostics;
  } else {
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.diagnostics, "");
  }
}

const std::array<std::string, 6> kTriclinic = {"4.000000", "5.000000", "6.000000", "80.000000", "100.000000",
                                               "110.000000"};

INSTANTIATE_TEST_SUITE_P(
    Matrices, UserMatrixReport,
    ::testing::Values(
        TransformCase{"Identity",
                      kTriclinic,
                      {{{"1.00", "0.00", "0.00"}, {"0.00", "1.00", "0.00"}, {"0.00", "0.00", "1.00"}}},
                      {{"1.00", ".00", ".00"}, {".00", "1.00", ".00"}, {".00", ".00", "1.00"}},
                      {cellRow("4.0000", "5.0000", "6.0000"), cellRow("80.0000", "100.0000", "110.0000"), ""},
                      ""},
        // New axes b, c, a: the first angle printed is the one between new axes 2 and 3.
        TransformCase{"CyclicPermutation",
                      kTriclinic,
                      {{{"0.00", "1.00", "0.00"}, {"0.00", "0.00", "1.00"}, {"1.00", "0.00", "0.00"}}},
                      {{".00", "1.00", ".00"}, {".00", ".00", "1.00"}, {"1.00", ".00", ".00"}},
                      {cellRow("5.0000", "6.0000", "4.0000"), cellRow("100.0000", "110.0000", "80.0000"), ""},
                      ""},
        TransformCase{"NegatedFirstRow",
                      kTriclinic,
                      {{{"-1.00", "0.00", "0.00"}, {"0.00", "1.00", "0.00"}, {"0.00", "0.00", "1.00"}}},
                      {{"-1.00", ".00", ".00"}, {".00", "1.00", ".00"}, {".00", ".00", "1.00"}},
                      {cellRow("4.0000", "5.0000", "6.0000"), cellRow("80.0000", "80.0000", "70.0000"), ""},
                      ""},
        TransformCase{"HalfRow",
                      {"4.000000", "4.000000", "6.000000", "90.000000", "90.000000", "90.000000"},
                      {{{"0.50", "0.50", "0.00"}, {"0.00", "1.00", "0.00"}, {"0.00", "0.00", "1.00"}}},
                      {{".50", ".50", ".00"}, {".00", "1.00", ".00"}, {".00", ".00", "1.00"}},
                      {cellRow("2.8284", "4.0000", "6.0000"), cellRow("90.0000", "90.0000", "45.0000"), ""},
                      ""},
        // A zero row is a new axis of length 0: its first cosine is 0/0.
        TransformCase{"ZeroRowIsAnInvalidOperation",
                      kTriclinic,
                      {{{"0.00", "0.00", "0.00"}, {"0.00", "1.00", "0.00"}, {"0.00", "0.00", "1.00"}}},
                      {{".00", ".00", ".00"}, {".00", "1.00", ".00"}, {".00", ".00", "1.00"}},
                      {},
                      "invalid operation"},
        // Two equal rows: on this cell the rounded cosine of the pair lies just above 1.
        TransformCase{"ParallelRowsFailInAcos",
                      {"7.100000", "27.400000", "8.700000", "65.900000", "89.000000", "100.100000"},
                      {{{"1.00", "1.00", "0.00"}, {"1.00", "1.00", "0.00"}, {"0.00", "0.00", "1.00"}}},
                      {{"1.00", "1.00", ".00"}, {"1.00", "1.00", ".00"}, {".00", ".00", "1.00"}},
                      {},
                      "acos"}),
    [](const auto& info) { return std::string(info.param.name); });

// The cell of a matrix with determinant D has |D| times the volume, and the
// lengths are those of the new axes in the metric of the cell.
TEST(CellTransformation, VolumeScalesWithTheDeterminantOverManyCells) {
  std::mt19937 random(77031);
  std::uniform_real_distribution<float> length(1.0f, 30.0f), angle(40.0f, 140.0f);
  std::uniform_int_distribution<int> entry(-2, 2);
  constexpr double kRad = 3.14159265358979323846 / 180.0;

  int tested = 0;
  while (tested < 4000) {
    RunState s;
    s.cell = {length(random), length(random), length(random), angle(random), angle(random), angle(random)};
    const double ca = std::cos(s.cell.alpha * kRad), cb = std::cos(s.cell.beta * kRad),
                 cg = std::cos(s.cell.gamma * kRad);
    if (1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg < 0.05) continue;  // nearly flat or impossible

    Matrix3 m;
    for (auto& r : m.m)
      for (auto& x : r) x = static_cast<float>(entry(random));
    const auto& e = m.m;
    const double det = double(e[0][0]) * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
                       double(e[0][1]) * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
                       double(e[0][2]) * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
    if (det == 0) continue;

    s.cell.alpha = degreesToRadians(s.cell.alpha);
    s.cell.beta = degreesToRadians(s.cell.beta);
    s.cell.gamma = degreesToRadians(s.cell.gamma);
    computeCellVolume(s);
    const float volume = s.volume;
    s.cosAlpha = store(cos(widen(s.cell.alpha)));
    s.cosBeta = store(cos(widen(s.cell.beta)));
    s.cosGamma = store(cos(widen(s.cell.gamma)));
    transformCell(s, m);
    const TransformedCell t = s.transformedCell;

    const double g[3][3] = {{double(s.cell.a) * s.cell.a, double(s.cell.a) * s.cell.b * s.cosGamma,
                             double(s.cell.a) * s.cell.c * s.cosBeta},
                            {double(s.cell.a) * s.cell.b * s.cosGamma, double(s.cell.b) * s.cell.b,
                             double(s.cell.b) * s.cell.c * s.cosAlpha},
                            {double(s.cell.a) * s.cell.c * s.cosBeta, double(s.cell.b) * s.cell.c * s.cosAlpha,
                             double(s.cell.c) * s.cell.c}};
    const float lengths[3] = {t.a, t.b, t.c};
    for (int i = 0; i < 3; ++i) {
      double q = 0;
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) q += double(e[i][j]) * g[j][k] * e[i][k];
      ASSERT_NEAR(lengths[i], std::sqrt(q), 1e-5 * std::sqrt(q) + 1e-5) << tested;
    }

    // The new cell's volume from its own lengths and cosines: an oblique new
    // cell loses digits in its angles, so the check is on cells whose volume
    // is at least a tenth of abc.
    const double flat = 1 - double(t.cosAlpha) * t.cosAlpha - double(t.cosBeta) * t.cosBeta -
                        double(t.cosGamma) * t.cosGamma + 2.0 * t.cosAlpha * t.cosBeta * t.cosGamma;
    if (flat < 0.01) continue;
    ++tested;

    RunState n;
    n.cell = {t.a, t.b, t.c, degreesToRadians(t.alpha), degreesToRadians(t.beta), degreesToRadians(t.gamma)};
    computeCellVolume(n);
    const double expected = double(volume) * std::fabs(det);
    ASSERT_NEAR(n.volume, expected, 1e-4 * expected) << tested;
    ASSERT_NEAR(double(t.a) * t.b * t.c * std::sqrt(flat), expected, 1e-4 * expected) << tested;
    ASSERT_NEAR(std::cos(t.alpha * kRad), t.cosAlpha, 1e-6) << tested;
  }
}

}  // namespace
