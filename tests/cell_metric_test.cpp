// The direct cell echo, the volume and the reciprocal cell.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "cellan/geometry.hpp"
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
  DeckBuilder builder;
  builder.withCell(c.cell[0], c.cell[1], c.cell[2], c.cell[3], c.cell[4], c.cell[5]);
  const RunResult r = runDeck(deckText(builder));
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

// The deck's angles stay degrees as read: the echo shows them, and the
// volume and reciprocal cell the phase returns are those the report prints.
TEST(CellMetric, EchoesTheDegreesAsReadAndReturnsThePrintedValues) {
  DeckBuilder builder;
  builder.withCell("4.123457", "5.000001", "6.999999", "89.999001", "100.125000", "60.500000");
  PhaseRun p(builder);
  const auto d = p.readThroughMetric();
  ASSERT_TRUE(d.has_value());
  const UnitCell& cell = d->head.cell;
  const float read[6] = {4.123457f, 5.000001f, 6.999999f, 89.999001f, 100.125f, 60.5f};
  const float held[6] = {cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma};
  for (size_t i = 0; i < 6; ++i)
    EXPECT_EQ(std::bit_cast<std::uint32_t>(held[i]), std::bit_cast<std::uint32_t>(read[i])) << i;

  const auto records = p.records();
  ASSERT_EQ(records.size(), kHeadRecords + 14);
  const std::vector<std::string> v(records.begin() + kHeadRecords, records.end());
  EXPECT_EQ(v[1], row("4.123457", "5.000001", "6.999999"));
  EXPECT_EQ(v[2], row("89.999001", "100.125000", "60.500000"));

  // V = abc sqrt(1 - cos^2 alpha - cos^2 beta - cos^2 gamma + 2 cos alpha cos beta cos gamma).
  constexpr double kRad = 3.14159265358979323846 / 180.0;
  const double ca = std::cos(double(cell.alpha) * kRad), cb = std::cos(double(cell.beta) * kRad),
               cg = std::cos(double(cell.gamma) * kRad);
  const double volume = double(cell.a) * cell.b * cell.c * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
  const CellGeometry& g = d->geometry;
  EXPECT_NEAR(g.volume, volume, 2e-6 * volume);
  // The printed volume and reciprocal cell are the returned values, to their last digit.
  EXPECT_NEAR(std::stod(v[6].substr(15, 10)), g.volume, 0.0005) << v[6];
  const ReciprocalCell& s = g.reciprocal;
  const float lengths[3] = {s.aStar, s.bStar, s.cStar}, angles[3] = {s.alphaStar, s.betaStar, s.gammaStar};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(std::stod(v[11].substr(10 + 20 * i, 10)), lengths[i], 6e-7) << v[11];
    EXPECT_NEAR(std::stod(v[12].substr(10 + 20 * i, 10)), angles[i], 6e-7) << v[12];
  }
}

// The cosines handed to a transformation: of the stored radians for the input
// cell, of degrees / 57.29578 for the reduced cell. Both agree with the cosine
// of the angle to single precision; at 90 degrees the stored radians are the
// float just above pi/2 (cosine -4.37e-8), while 57.29578 lies above 180/pi,
// so the second rule stays below pi/2 and its cosine is positive.
TEST(CellMetric, CosinesOfBothRulesAgreeWithTheAngle) {
  constexpr double kRad = 3.14159265358979323846 / 180.0;
  const float angles[] = {10, 30, 45, 60, 60.5f, 89.999001f, 90, 100.125f, 109.4712f, 120, 150, 170};
  for (float x : angles) {
    const UnitCell cell{5, 6, 7, x, x, x};
    const double expected = std::cos(double(x) * kRad);
    for (CosineRule rule : {CosineRule::OfStoredRadians, CosineRule::OfDegrees}) {
      const CellMetric m = metricOf(cell, rule);
      EXPECT_EQ(m.cell.alpha, x);
      EXPECT_NEAR(m.cosAlpha, expected, 1.5e-7) << x;
      EXPECT_EQ(m.cosAlpha, m.cosBeta);
      EXPECT_EQ(m.cosAlpha, m.cosGamma);
    }
  }
  const UnitCell right{4, 4, 4, 90, 90, 90};
  EXPECT_NEAR(metricOf(right, CosineRule::OfStoredRadians).cosAlpha, -4.371139e-8, 1e-13);
  const float ofDegrees = metricOf(right, CosineRule::OfDegrees).cosAlpha;
  EXPECT_GT(ofDegrees, 0.0f);
  EXPECT_LT(ofDegrees, 5e-8f);
}

// Volume and reciprocal cell of cells drawn at random, against the metric
// tensor in double precision; the reciprocal of the reciprocal cell must give
// the cell back.
TEST(CellMetric, AgreesWithTheMetricTensorAndInvertsOverManyCells) {
  std::mt19937 random(20240611);
  std::uniform_real_distribution<float> length(1.0f, 40.0f), angle(35.0f, 145.0f);
  constexpr double kRad = 3.14159265358979323846 / 180.0;

  int tested = 0;
  while (tested < 3000) {
    const UnitCell cell{length(random), length(random), length(random), angle(random), angle(random), angle(random)};
    const double ca = std::cos(cell.alpha * kRad), cb = std::cos(cell.beta * kRad), cg = std::cos(cell.gamma * kRad);
    const double flatness = 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg;  // (V / abc)^2
    if (flatness < 0.05) continue;  // nearly flat or impossible: no meaningful single-precision check
    ++tested;

    const float firstVolume = cellVolume(cell);
    const ReciprocalCell first = reciprocalOf(cell, firstVolume);
    const double volume = double(cell.a) * cell.b * cell.c * std::sqrt(flatness);
    ASSERT_NEAR(firstVolume, volume, 2e-5 * volume) << tested;
    const double sa = std::sin(cell.alpha * kRad), sg = std::sin(cell.gamma * kRad);
    ASSERT_NEAR(first.aStar, cell.b * cell.c * sa / volume, 2e-5 * first.aStar);
    ASSERT_NEAR(first.cosBetaStar, (ca * cg - cb) / (sa * sg), 2e-6);

    const UnitCell star{first.aStar, first.bStar, first.cStar, first.alphaStar, first.betaStar, first.gammaStar};
    const float starVolume = cellVolume(star);
    const ReciprocalCell back = reciprocalOf(star, starVolume);
    ASSERT_NEAR(back.aStar, cell.a, 4e-5 * cell.a) << tested;
    ASSERT_NEAR(back.bStar, cell.b, 4e-5 * cell.b) << tested;
    ASSERT_NEAR(back.cStar, cell.c, 4e-5 * cell.c) << tested;
    ASSERT_NEAR(back.alphaStar, cell.alpha, 2e-3) << tested;
    ASSERT_NEAR(back.betaStar, cell.beta, 2e-3) << tested;
    ASSERT_NEAR(back.gammaStar, cell.gamma, 2e-3) << tested;
    ASSERT_NEAR(double(starVolume) * firstVolume, 1.0, 4e-5) << tested;
  }
}

}  // namespace
