// The cell spanned by the rows of a 3x3 matrix, and its report section.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "cellan/geometry.hpp"
#include "support/deck_builder.hpp"
#include "support/run_helpers.hpp"

using namespace cellan;
using namespace cellan::testing;

namespace {

using Rows = std::array<std::array<std::string, 3>, 3>;

// 15 blanks before each F5.2 field; 10 blanks before each F10.4 field.
std::string matrixRow(const std::string& x, const std::string& y, const std::string& z) {
  // Each value is right-aligned in 20 columns: "1.00" gets 16 blanks. The blank count is unsigned,
  // so a value longer than 20 characters would wrap round to a huge count and make std::string
  // throw.
  auto field = [](const std::string& v) { return std::string(15 + 5 - v.size(), ' ') + v; };
  return field(x) + field(y) + field(z);
}
std::string cellRow(const std::string& x, const std::string& y, const std::string& z) {
  auto field = [](const std::string& v) { return std::string(10 + 10 - v.size(), ' ') + v; };
  return field(x) + field(y) + field(z);
}

const std::string kStars = " " + std::string(78, '*') + " ";
constexpr size_t kSectionStart = 5 + 14;  // the head echo, then the cell metric section

// One matrix applied to one cell, with the text expected in the report. The matrix is given twice,
// as typed and as printed, because the report drops the zero before the point: 0.00 comes out as
// .00.
struct TransformCase {
  const char* name;
  std::array<std::string, 6> cell;
  Rows matrix;
  std::array<std::string, 3> printedRows[3];  // records 6 to 8
  std::vector<std::string> cellRecords;       // records 12 to 14; empty when the run fails before 12
  // Empty for a run that must succeed with status 0; otherwise text that must occur somewhere in
  // the diagnostics of a run ending with status 1.
  const char* diagnostic;
};
void PrintTo(const TransformCase& c, std::ostream* os) { *os << c.name; }

class UserMatrixReport : public ::testing::TestWithParam<TransformCase> {};

TEST_P(UserMatrixReport, WritesTheMatrixAndTheCalculatedCell) {
  const TransformCase& c = GetParam();
  DeckBuilder builder;
  builder.withSwitches("101111").withCell(c.cell[0], c.cell[1], c.cell[2], c.cell[3], c.cell[4], c.cell[5]);
  builder.matrix = c.matrix;
  const RunResult r = runDeck(deckText(builder));

  std::vector<std::string> expected = {"", kStars, "", " UNIT CELL TRANSFORMATION BY THE FOLLOWING MATRIX :",
                                       "  WITH ( A B C ) AS COLUMN VECTOR"};
  for (const auto& p : c.printedRows) expected.push_back(matrixRow(p[0], p[1], p[2]));
  expected.insert(expected.end(), {"", "", " CALCULATED UNIT CELL PARAMETERS  "});
  // For a failing case nothing is added here, and the report must then stop right after the
  // heading for the cell.
  expected.insert(expected.end(), c.cellRecords.begin(), c.cellRecords.end());

  const auto records = reportRecords(r.report);
  // This has to be a fatal assertion: with fewer records, the iterator formed in the next check
  // would lie beyond the end of the vector.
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

// The expected cells can be worked by hand. Reversing a leaves alpha at 80 and turns beta and
// gamma into their supplements, 180 - 100 = 80 and 180 - 110 = 70. In HalfRow the new first axis
// is (a + b)/2 with a = b = 4 at right angles: its length is sqrt(4 + 4) = 2.8284, its product
// with b is 8, and 8 / (2.8284 * 4) = 0.7071 gives the 45 degrees.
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
// lengths and scalar products are those of the new axes in the metric
// tensor of the cell, in double precision. The comparison's grouping of the
// same sums agrees to rounding.
TEST(CellTransformation, VolumeScalesWithTheDeterminantOverManyCells) {
  std::mt19937 random(77031);
  std::uniform_real_distribution<float> length(1.0f, 30.0f), angle(40.0f, 140.0f);
  std::uniform_int_distribution<int> entry(-2, 2);
  constexpr double kRad = 3.14159265358979323846 / 180.0;

  int tested = 0;
  while (tested < 4000) {
    const UnitCell cell{length(random), length(random), length(random), angle(random), angle(random), angle(random)};
    const double ca = std::cos(cell.alpha * kRad), cb = std::cos(cell.beta * kRad), cg = std::cos(cell.gamma * kRad);
    // The expression is the squared volume of the cell divided by the square of abc: 1 for right
    // angles, 0 for a flat cell, negative for angles that no cell can have. Three angles of 120
    // degrees give 1 - 0.75 - 0.25 = 0.
    if (1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg < 0.05) continue;  // nearly flat or impossible

    Matrix3 m;
    for (auto& r : m.m)
      for (auto& x : r) x = static_cast<float>(entry(random));
    const auto& e = m.m;
    const double det = double(e[0][0]) * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
                       double(e[0][1]) * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
                       double(e[0][2]) * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
    // Coplanar new axes span no cell. The entries are whole numbers from -2 to 2, so the
    // determinant is exact and can be compared with 0.
    if (det == 0) continue;

    const CellMetric reference = metricOf(cell, CosineRule::OfStoredRadians);
    const TransformedCell t = transformCell(reference, m);

    // Element (i, j) is the scalar product of old axes i and j, worked out here from the cell
    // itself so that the check does not lean on the metric passed to transformCell.
    const double g[3][3] = {{double(cell.a) * cell.a, double(cell.a) * cell.b * cg, double(cell.a) * cell.c * cb},
                            {double(cell.a) * cell.b * cg, double(cell.b) * cell.b, double(cell.b) * cell.c * ca},
                            {double(cell.a) * cell.c * cb, double(cell.b) * cell.c * ca, double(cell.c) * cell.c}};
    // Scalar product of new axes i and j: row i times g times row j. The row (1, 1, 0) with itself
    // gives a*a + 2*a*b*cos(gamma) + b*b.
    auto dot = [&](int i, int j) {
      double q = 0;
      for (int p = 0; p < 3; ++p)
        for (int k = 0; k < 3; ++k) q += double(e[i][p]) * g[p][k] * e[j][k];
      return q;
    };
    const float lengths[3] = {t.a, t.b, t.c};
    for (int i = 0; i < 3; ++i) {
      const double q = std::sqrt(dot(i, i));
      ASSERT_NEAR(lengths[i], q, 1e-5 * q + 1e-5) << tested;
    }

    // An oblique new cell loses digits in its angles, so the checks below are
    // on cells whose volume is at least a tenth of abc.
    const double flat = 1 - double(t.cosAlpha) * t.cosAlpha - double(t.cosBeta) * t.cosBeta -
                        double(t.cosGamma) * t.cosGamma + 2.0 * t.cosAlpha * t.cosBeta * t.cosGamma;
    // flat is the square of the volume over the product of the lengths, hence 0.01 for a tenth. A
    // cell skipped here has had its lengths checked but does not count towards the 4000.
    if (flat < 0.01) continue;
    ++tested;

    const float cosines[3] = {t.cosAlpha, t.cosBeta, t.cosGamma};
    // Each angle lies between the two axes it does not belong to by position: alpha between the
    // second and third, indices 1 and 2.
    const int pairs[3][2] = {{1, 2}, {0, 2}, {0, 1}};
    for (int p = 0; p < 3; ++p) {
      const int j = pairs[p][0], k = pairs[p][1];
      ASSERT_NEAR(cosines[p], dot(j, k) / std::sqrt(dot(j, j) * dot(k, k)), 2e-5) << tested << " pair " << p;
    }

    // A negative determinant only reverses the handedness of the axes, so the volume takes its
    // absolute value: -2 doubles it.
    const double expected = double(cellVolume(cell)) * std::fabs(det);
    ASSERT_NEAR(cellVolume({t.a, t.b, t.c, t.alpha, t.beta, t.gamma}), expected, 1e-4 * expected) << tested;
    ASSERT_NEAR(double(t.a) * t.b * t.c * std::sqrt(flat), expected, 1e-4 * expected) << tested;
    ASSERT_NEAR(std::cos(t.alpha * kRad), t.cosAlpha, 1e-6) << tested;

    const TransformedCell c = transformCell(reference, m, SumGrouping::Comparison);
    const float other[6] = {c.a, c.b, c.c, c.cosAlpha, c.cosBeta, c.cosGamma};
    const float ours[6] = {t.a, t.b, t.c, t.cosAlpha, t.cosBeta, t.cosGamma};
    // The absolute term is needed for cosines near 0, where a purely relative tolerance would
    // shrink to nothing.
    for (int i = 0; i < 6; ++i) ASSERT_NEAR(other[i], ours[i], 1e-6 * std::fabs(ours[i]) + 1e-6) << tested << " " << i;
  }
}

}  // namespace
