// The direct cell echo, the volume and the reciprocal cell.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

#include "cellan/numeric.hpp"
#include "support/deck_builder.hpp"
#include "support/phase_run.hpp"
#include "support/run_helpers.hpp"

using namespace cellan;
using namespace cellan::testing;

namespace {

// A record of three F10.x fields, each after 10 blanks.
std::string row(const std::string& x, const std::string& y, const std::string& z) {
  auto field = [](const std::string& v) { return std::string(10, ' ') + std::string(v.size() < 10 ? 10 - v.size() : 0, ' ') + v; };
  return field(x) + field(y) + field(z);
}

const std::string kStars = " " + std::string(78, '*') + " ";
constexpr size_t kHeadRecords = 5;  // title, wavelength, limits, threshold, theta error

std::vector<std::string> afterHead(const std::string& report) {
  const auto records = reportRecords(report);
  if (records.size() < kHeadRecords) return {};
  return {records.begin() + kHeadRecords, records.end()};
}

struct MetricCase {
  const char* name;
  std::array<std::string, 6> cell;
  std::vector<std::string> records;  // everything after the head echo
  int status;
  const char* diagnostic;  // part of the standard error text, "" for none
};
void PrintTo(const MetricCase& c, std::ostream* os) { *os << c.name; }

class CellMetricReport : public ::testing::TestWithParam<MetricCase> {};

TEST_P(CellMetricReport, RecordsStatusAndDiagnostic) {
  const MetricCase& c = GetParam();
  DeckSpec spec;
  spec.withCell(c.cell[0], c.cell[1], c.cell[2], c.cell[3], c.cell[4], c.cell[5]);
  const RunResult r = runDeck(deckText(spec));
  EXPECT_EQ(afterHead(r.report), c.records);
  EXPECT_EQ(r.status, c.status);
  if (*c.diagnostic) {
    EXPECT_NE(r.diagnostics.find("arithmetic failure"), std::string::npos) << r.diagnostics;
    EXPECT_NE(r.diagnostics.find(c.diagnostic), std::string::npos) << r.diagnostics;
  } else {
    EXPECT_EQ(r.diagnostics, "");
  }
}

// Records 1 to 6 for the cell 5, 6, 7, 40, 40, gamma, then `more`.
std::vector<std::string> echo40(const std::string& gamma, std::vector<std::string> more = {}) {
  std::vector<std::string> records = {" CELL PARAMETERS IN DIRECT SPACE ",  row("5.000000", "6.000000", "7.000000"),
                                      row("40.000000", "40.000000", gamma), " ERRORS ON THE UNIT CELL PARAMETERS ",
                                      row(".010000", ".010000", ".010000"), row(".010000", ".010000", ".010000")};
  records.insert(records.end(), more.begin(), more.end());
  return records;
}

INSTANTIATE_TEST_SUITE_P(
    Cells, CellMetricReport,
    ::testing::Values(
        MetricCase{"Cubic",
                   {"5.000000", "5.000000", "5.000000", "90.000000", "90.000000", "90.000000"},
                   {" CELL PARAMETERS IN DIRECT SPACE ", row("5.000000", "5.000000", "5.000000"),
                    row("90.000000", "90.000000", "90.000000"), " ERRORS ON THE UNIT CELL PARAMETERS ",
                    row(".010000", ".010000", ".010000"), row(".010000", ".010000", ".010000"),
                    " CELL VOLUME =    125.000 A**3 ", "", kStars, "", " CELL PARAMETERS IN RECIPROCAL SPACE",
                    row(".200000", ".200000", ".200000"), row("90.000000", "90.000000", "90.000000"), ""},
                   0,
                   ""},
        MetricCase{"Monoclinic",
                   {"4.000000", "5.000000", "6.000000", "90.000000", "100.000000", "90.000000"},
                   {" CELL PARAMETERS IN DIRECT SPACE ", row("4.000000", "5.000000", "6.000000"),
                    row("90.000000", "100.000000", "90.000000"), " ERRORS ON THE UNIT CELL PARAMETERS ",
                    row(".010000", ".010000", ".010000"), row(".010000", ".010000", ".010000"),
                    " CELL VOLUME =    118.177 A**3 ", "", kStars, "", " CELL PARAMETERS IN RECIPROCAL SPACE",
                    row(".253857", ".200000", ".169238"), row("90.000000", "80.000000", "90.000000"), ""},
                   0,
                   ""},
        // S equals gamma exactly: a zero volume is printed, then a* divides by it.
        MetricCase{"FlatCellDividesByZeroVolume",
                   {"5.000000", "6.000000", "7.000000", "40.000000", "40.000000", "80.000000"},
                   echo40("80.000000", {" CELL VOLUME =       .000 A**3 "}),
                   1,
                   "division by zero"},
        // S - gamma is negative: the square root fails before the volume line.
        MetricCase{"ImpossibleAnglesFailInSqrt",
                   {"5.000000", "6.000000", "7.000000", "40.000000", "40.000000", "170.000000"},
                   echo40("170.000000"),
                   1,
                   "sqrt"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CellMetric, KeepsTheDegreesBitForBitAndConvertsTheCellToRadians) {
  DeckSpec spec;
  spec.withCell("4.123457", "5.000001", "6.999999", "89.999001", "100.125000", "60.500000");
  PhaseRun p(spec);
  ASSERT_TRUE(readInputDeck(p.run));
  const UnitCell read = p.state.cell;
  computeCellMetric(p.run);

  const float degrees[3] = {read.alpha, read.beta, read.gamma};
  const float radians[3] = {p.state.cell.alpha, p.state.cell.beta, p.state.cell.gamma};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(p.state.cellAnglesDeg[i]), std::bit_cast<std::uint32_t>(degrees[i]));
    // Product with the single-precision 2 pi first, then the division.
    const float expected = static_cast<float>((static_cast<long double>(degrees[i]) * 6.2831855f) / 360.0L);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(radians[i]), std::bit_cast<std::uint32_t>(expected)) << i;
  }
  EXPECT_EQ(p.state.cell.a, read.a);
  EXPECT_EQ(p.state.cell.b, read.b);
  EXPECT_EQ(p.state.cell.c, read.c);
  const auto records = p.records();
  ASSERT_GE(records.size(), kHeadRecords + 3);
  EXPECT_EQ(records[kHeadRecords + 1], row("4.123457", "5.000001", "6.999999"));
  EXPECT_EQ(records[kHeadRecords + 2], row("89.999001", "100.125000", "60.500000"));
}

// Volume and reciprocal cell of cells drawn at random, against the metric
// tensor in double precision; the reciprocal of the reciprocal cell must give
// the cell back.
TEST(CellMetric, AgreesWithTheMetricTensorAndInvertsOverManyCells) {
  std::istringstream in;
  std::ostringstream out, err;
  cellan::Run run({}, in, out, err);
  run.report.open("/dev/null", run.deck);
  std::mt19937 random(20240611);
  std::uniform_real_distribution<float> length(1.0f, 40.0f), angle(35.0f, 145.0f);
  constexpr double kRad = 3.14159265358979323846 / 180.0;

  int tested = 0;
  while (tested < 3000) {
    UnitCell cell{length(random), length(random), length(random), angle(random), angle(random), angle(random)};
    const double ca = std::cos(cell.alpha * kRad), cb = std::cos(cell.beta * kRad), cg = std::cos(cell.gamma * kRad);
    const double flatness = 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg;  // (V / abc)^2
    if (flatness < 0.05) continue;  // nearly flat or impossible: no meaningful single-precision check
    ++tested;

    run.state = RunState{};
    run.state.cell = cell;
    computeCellMetric(run);
    const RunState first = run.state;
    const double volume = double(cell.a) * cell.b * cell.c * std::sqrt(flatness);
    ASSERT_NEAR(first.volume, volume, 2e-5 * volume) << tested;
    const double sa = std::sin(cell.alpha * kRad), sg = std::sin(cell.gamma * kRad);
    ASSERT_NEAR(first.aStar, cell.b * cell.c * sa / volume, 2e-5 * first.aStar);
    ASSERT_NEAR(first.cosBetaStar, (ca * cg - cb) / (sa * sg), 2e-6);

    run.state = RunState{};
    run.state.cell = {first.aStar, first.bStar, first.cStar, first.alphaStar, first.betaStar, first.gammaStar};
    computeCellMetric(run);
    const RunState& back = run.state;
    ASSERT_NEAR(back.aStar, cell.a, 4e-5 * cell.a) << tested;
    ASSERT_NEAR(back.bStar, cell.b, 4e-5 * cell.b) << tested;
    ASSERT_NEAR(back.cStar, cell.c, 4e-5 * cell.c) << tested;
    ASSERT_NEAR(back.alphaStar, cell.alpha, 2e-3) << tested;
    ASSERT_NEAR(back.betaStar, cell.beta, 2e-3) << tested;
    ASSERT_NEAR(back.gammaStar, cell.gamma, 2e-3) << tested;
    ASSERT_NEAR(double(back.volume) * first.volume, 1.0, 4e-5) << tested;
  }
}

}  // namespace
