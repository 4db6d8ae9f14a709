// The Niggli reduction of the primitive cell (Krivy & Gruber 1976, steps 1
// to 8 with exact comparisons), its report section, the closed-loop guard,
// and invariants of the reduced cell over many generated lattices.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "cellan/geometry.hpp"
#include "cellan/lattice/niggli.hpp"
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
constexpr size_t kPrimitiveRecords = 11;

std::vector<std::string> afterMetric(const RunResult& r) {
  const auto records = reportRecords(r.report);
  if (records.size() < kSectionStart) return {};
  return {records.begin() + kSectionStart, records.end()};
}

// The three F9.4 fields of a (5X,F9.4,3X,F9.4,3X,F9.4) record.
std::array<double, 3> fields(const std::string& record) {
  std::array<double, 3> v{};
  for (size_t i = 0; i < 3; ++i) v[i] = std::stod(record.substr(5 + 12 * i, 9));
  return v;
}

// Records 1 to 22 of a normal end.
std::vector<std::string> niggliSection(const std::string& form, const std::string& halves, const std::string& lengths,
                                       const std::string& angles, const std::string& volume) {
  return {"", "", "", kStars, "", "   >>>  DETERMINATION OF THE NIGGLI CELL  <<<", "", "", "",
          " MATRIX REPRESENTATION OF THE NIGGLI CELL ", "", form, halves, "", "",
          " UNIT CELL PARAMETERS OF THE NIGGLI UNIT CELL ", lengths, angles, volume, "", kStars, ""};
}

struct ReductionCase {
  const char* name;
  std::array<std::string, 6> cell;
  const char* centring;
  std::string form, halves;  // records 12 and 13; halves "" when they are below 0.00005 in magnitude
  std::string lengths, angles, volume;
};

class NiggliReport : public ::testing::TestWithParam<ReductionCase> {};

TEST_P(NiggliReport, WritesTheFormTheReducedCellAndItsVolume) {
  const ReductionCase& c = GetParam();
  DeckBuilder builder;
  builder.withSwitches("111011").withCell(c.cell[0], c.cell[1], c.cell[2], c.cell[3], c.cell[4], c.cell[5]);
  builder.centring = c.centring;
  const RunResult r = runDeck(deckText(builder));
  EXPECT_EQ(r.status, 0) << r.diagnostics;
  auto v = afterMetric(r);
  ASSERT_EQ(v.size(), kPrimitiveRecords + 22);
  v.erase(v.begin(), v.begin() + kPrimitiveRecords);
  std::string halves = c.halves;
  if (halves.empty()) {
    // cos of the single-precision radians of 90 degrees is about -4.4e-8, not 0.
    for (double x : fields(v[12])) EXPECT_LT(std::fabs(x), 0.00005) << v[12];
    halves = v[12];
  }
  EXPECT_EQ(v, niggliSection(c.form, halves, c.lengths, c.angles, c.volume));
}

const std::array<std::string, 6> kCube4 = {"4.000000", "4.000000", "4.000000", "90.000000", "90.000000", "90.000000"};

INSTANTIATE_TEST_SUITE_P(
    Cells, NiggliReport,
    ::testing::Values(
        ReductionCase{"RightAngledCube", kCube4, "1", "       16.0000     16.0000     16.0000", "",
                      "        4.0000      4.0000      4.0000", "       90.0000     90.0000     90.0000",
                      " CELL VOLUME =     64.000 A**3 "},
        ReductionCase{"Reordered543",
                      {"5.000000", "4.000000", "3.000000", "90.000000", "90.000000", "90.000000"},
                      "1",
                      "        9.0000     16.0000     25.0000",
                      "",
                      "        3.0000      4.0000      5.0000",
                      "       90.0000     90.0000     90.0000",
                      " CELL VOLUME =     60.000 A**3 "},
        ReductionCase{"FaceCentredCube", kCube4, "4", "        8.0000      8.0000      8.0000",
                      "        4.0000      4.0000      4.0000", "        2.8284      2.8284      2.8284",
                      "       60.0000     60.0000     60.0000", " CELL VOLUME =     16.000 A**3 "},
        ReductionCase{"BodyCentredCube", kCube4, "3", "       12.0000     12.0000     12.0000",
                      "       -4.0000     -4.0000     -4.0000", "        3.4641      3.4641      3.4641",
                      "      109.4712    109.4712    109.4712", " CELL VOLUME =     32.000 A**3 "},
        ReductionCase{"CCentredMonoclinic",
                      {"10.000000", "6.000000", "8.000000", "90.000000", "105.000000", "90.000000"},
                      "2",
                      "       34.0000     34.0000     64.0000",
                      "       10.3528     10.3528     16.0000",
                      "        5.8310      5.8310      8.0000",
                      "       77.1773     77.1773     61.9275",
                      " CELL VOLUME =    231.822 A**3 "},
        // Step 8 acts in the first iteration: A + B + xi + eta + zeta < 0.
        ReductionCase{"TriclinicStep8",
                      {"5.000000", "5.500000", "6.000000", "112.000000", "113.000000", "114.000000"},
                      "1",
                      "       20.7116     25.0000     30.2500",
                      "      -11.1853     -6.7027     -2.0928",
                      "        4.5510      5.0000      5.5000",
                      "      114.0000    105.5323     95.2770",
                      " CELL VOLUME =    107.249 A**3 "},
        ReductionCase{"AlreadyReduced",
                      {"3.000000", "3.000000", "3.000000", "60.000000", "60.000000", "60.000000"},
                      "1",
                      "        9.0000      9.0000      9.0000",
                      "        4.5000      4.5000      4.5000",
                      "        3.0000      3.0000      3.0000",
                      "       60.0000     60.0000     60.0000",
                      " CELL VOLUME =     19.092 A**3 "},
        // C = 10000 does not fit F9.4; the reduction does not mind.
        ReductionCase{"AxisOf100",
                      {"100.000000", "4.000000", "5.000000", "90.000000", "90.000000", "90.000000"},
                      "1",
                      "       16.0000     25.0000   *********",
                      "",
                      "        4.0000      5.0000    100.0000",
                      "       90.0000     90.0000     90.0000",
                      " CELL VOLUME =   2000.000 A**3 "}),
    [](const auto& info) { return std::string(info.param.name); });

// The primitive cell section and the reduction, as the driver runs them on
// an input cell in degrees.
ReducedCell reduce(const UnitCell& cell, std::int32_t centring) {
  ScratchReport e;
  const UnitCell primitive = makePrimitiveCell(e.report, metricOf(cell, CosineRule::OfStoredRadians), centring);
  return reduceToNiggli(e.report, primitive);
}

constexpr double kRad = 3.14159265358979323846 / 180.0;

// abc sqrt(1 - cos^2 alpha - cos^2 beta - cos^2 gamma + 2 cos alpha cos beta cos gamma)
double volumeOf(const UnitCell& c) {
  const double x = std::cos(c.alpha * kRad), y = std::cos(c.beta * kRad), z = std::cos(c.gamma * kRad);
  return double(c.a) * c.b * c.c * std::sqrt(1 - x * x - y * y - z * z + 2 * x * y * z);
}

std::array<std::uint32_t, 6> bitsOf(const NiggliForm& n) {
  return {std::bit_cast<std::uint32_t>(n.A),  std::bit_cast<std::uint32_t>(n.B),   std::bit_cast<std::uint32_t>(n.C),
          std::bit_cast<std::uint32_t>(n.xi), std::bit_cast<std::uint32_t>(n.eta), std::bit_cast<std::uint32_t>(n.zeta)};
}

std::array<std::uint32_t, 6> bitsOf(const UnitCell& c) {
  return {std::bit_cast<std::uint32_t>(c.a),     std::bit_cast<std::uint32_t>(c.b),    std::bit_cast<std::uint32_t>(c.c),
          std::bit_cast<std::uint32_t>(c.alpha), std::bit_cast<std::uint32_t>(c.beta), std::bit_cast<std::uint32_t>(c.gamma)};
}

// The reduced cell is the reference cell of the later sections: its form,
// cell, cosines and volume describe one cell, the one the report prints.
TEST(ExactNiggliReduction, ReturnsTheReducedCellWithItsFormCosinesAndVolume) {
  const ReducedCell r = reduce({5, 5.5f, 6, 112, 113, 114}, kPrimitive);
  EXPECT_EQ(r.reduction.end, ReductionEnd::Reduced);
  const UnitCell& c = r.cell;
  const float printed[6] = {4.5510f, 5.0f, 5.5f, 114.0f, 105.5323f, 95.2770f};
  const float got[6] = {c.a, c.b, c.c, c.alpha, c.beta, c.gamma};
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(got[i], printed[i], 5e-5f) << i;

  // The form is (a.a, b.b, c.c, 2b.c, 2a.c, 2a.b) of that cell.
  const NiggliForm& n = r.reduction.form;
  EXPECT_NEAR(n.A, double(c.a) * c.a, 2e-6 * n.A);
  EXPECT_NEAR(n.B, double(c.b) * c.b, 2e-6 * n.B);
  EXPECT_NEAR(n.C, double(c.c) * c.c, 2e-6 * n.C);
  EXPECT_NEAR(n.xi, 2.0 * c.b * c.c * std::cos(c.alpha * kRad), 2e-5);
  EXPECT_NEAR(n.eta, 2.0 * c.a * c.c * std::cos(c.beta * kRad), 2e-5);
  EXPECT_NEAR(n.zeta, 2.0 * c.a * c.b * std::cos(c.gamma * kRad), 2e-5);

  // The metric handed on holds the same cell and the cosines of its angles.
  EXPECT_EQ(bitsOf(r.metric.cell), bitsOf(c));
  EXPECT_NEAR(r.metric.cosAlpha, std::cos(c.alpha * kRad), 1.5e-7);
  EXPECT_NEAR(r.metric.cosBeta, std::cos(c.beta * kRad), 1.5e-7);
  EXPECT_NEAR(r.metric.cosGamma, std::cos(c.gamma * kRad), 1.5e-7);
  EXPECT_NEAR(r.volume, volumeOf(c), 2e-6 * volumeOf(c));
  EXPECT_NEAR(r.volume, 107.249, 0.0005);

  // Three right angles: the tiny negative products of the single-precision
  // right angle take step 4's sign and stay.
  const ReducedCell right = reduce({4, 4, 4, 90, 90, 90}, kPrimitive);
  EXPECT_EQ(right.reduction.end, ReductionEnd::Reduced);
  for (float x : {right.reduction.form.xi, right.reduction.form.eta, right.reduction.form.zeta}) {
    EXPECT_LT(x, 0.0f);
    EXPECT_GT(x, -0.0001f);
  }
}

// Steps that act, for cells whose path is known: a reduced cell passes every
// step unchanged; 5, 4, 3 is put in order by steps 1, 2 and again 1.
TEST(ExactNiggliReduction, CountsTheStepsThatAct) {
  struct Case {
    UnitCell cell;
    std::int32_t steps;
  };
  for (const Case& k : {Case{{3, 3, 3, 60, 60, 60}, 0}, Case{{5, 4, 3, 90, 90, 90}, 3}}) {
    SCOPED_TRACE(::testing::Message() << "cell " << k.cell.a << " " << k.cell.b << " " << k.cell.c);
    const NiggliForm start = formOf(k.cell);
    const ExactNiggliReduction r = reduceForm(start);
    EXPECT_EQ(r.end, ReductionEnd::Reduced);
    EXPECT_EQ(r.steps, k.steps);
    if (k.steps == 0) {
      EXPECT_EQ(bitsOf(r.form), bitsOf(start));
    }
  }
}

// A nearly flat cell (volume about 0.025 A**3 for axes near 2.5 A) needs far
// more than 80 counted steps, each shortening the form by one multiple: the
// guard ends the reduction, reports the form as it stands, and the run goes on.
TEST(ExactNiggliReduction, GuardReportsTheLastFormAfterEightyCountedSteps) {
  DeckBuilder builder;
  builder.withSwitches("111011").withCell("2.860748", "2.368400", "2.749867", "148.303894", "120.469070", "91.226898");
  const RunResult r = runDeck(deckText(builder));
  EXPECT_EQ(r.status, 0) << r.diagnostics;
  EXPECT_NE(r.console.find("Stop - Program terminated."), std::string::npos);
  auto v = afterMetric(r);
  ASSERT_EQ(v.size(), kPrimitiveRecords + 24);
  v.erase(v.begin(), v.begin() + kPrimitiveRecords);
  const std::vector<std::string> expected = {"",
                                             "",
                                             "",
                                             kStars,
                                             "",
                                             "   >>>  DETERMINATION OF THE NIGGLI CELL  <<<",
                                             "",
                                             " WARNING : THE CALCULATIONS ARE RUNNING IN CLOSED LOOP",
                                             " PLEASE CHECK YOUR DATA ",
                                             " PARAMETERS OF THE LAST CALCULATED UNIT CELL ",
                                             "",
                                             "",
                                             // no record 10
                                             "",
                                             "         .0009       .6272      4.4198",
                                             "         .1374       .0134       .0209",
                                             "",
                                             "",
                                             " UNIT CELL PARAMETERS OF THE NIGGLI UNIT CELL ",
                                             "         .0307       .7920      2.1023",
                                             "       85.2676     77.9850     30.4898",
                                             " CELL VOLUME =       .025 A**3 ",
                                             "",
                                             kStars,
                                             ""};
  EXPECT_EQ(v, expected);

  // The guard fires at the first iteration that starts with more than 80
  // counted steps (an iteration counts at most two); the form as it stands
  // becomes the reduced cell, the one printed.
  const ReducedCell guarded = reduce({2.860748f, 2.3684f, 2.749867f, 148.303894f, 120.46907f, 91.226898f}, kPrimitive);
  EXPECT_EQ(guarded.reduction.end, ReductionEnd::ClosedLoop);
  EXPECT_GE(guarded.reduction.steps, 81);
  EXPECT_LE(guarded.reduction.steps, 82);
  const UnitCell& c = guarded.cell;
  const float printed[6] = {.0307f, .7920f, 2.1023f, 85.2676f, 77.9850f, 30.4898f};
  const float got[6] = {c.a, c.b, c.c, c.alpha, c.beta, c.gamma};
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(got[i], printed[i], 5e-5f) << i;
  EXPECT_NEAR(guarded.volume, .025, 0.0005);
}

// Krivy & Gruber with a tolerance, in double precision, as a reference
// independent of the program's exact single-precision steps. The form is
// (A, B, C, xi, eta, zeta) = (a.a, b.b, c.c, 2b.c, 2a.c, 2a.b).
using Form = std::array<double, 6>;

Form toleratedReduction(Form f, double eps) {
  double& A = f[0];
  double& B = f[1];
  double& C = f[2];
  double& x = f[3];
  double& e = f[4];
  double& z = f[5];
  for (int steps = 0; steps < 1000; ++steps) {
    if (A > B + eps || (std::fabs(A - B) <= eps && std::fabs(x) > std::fabs(e) + eps)) {  // A1
      std::swap(A, B);
      std::swap(x, e);
    }
    if (B > C + eps || (std::fabs(B - C) <= eps && std::fabs(e) > std::fabs(z) + eps)) {  // A2
      std::swap(B, C);
      std::swap(e, z);
      continue;
    }
    int negatives = 0, zeros = 0;
    for (double t : {x, e, z}) {
      if (t < -eps) ++negatives;
      if (std::fabs(t) <= eps) ++zeros;
    }
    double s;
    if (zeros == 0 && negatives % 2 == 0) {  // A3
      x = std::fabs(x), e = std::fabs(e), z = std::fabs(z);
      s = 1;
    } else {  // A4
      x = -std::fabs(x), e = -std::fabs(e), z = -std::fabs(z);
      s = -1;
    }
    if (std::fabs(x) > B + eps || (std::fabs(x - B) <= eps && 2 * e < z - eps) ||
        (std::fabs(x + B) <= eps && z < -eps)) {  // A5
      C = B + C - x * s, e = e - z * s, x = x - 2 * B * s;
      continue;
    }
    if (std::fabs(e) > A + eps || (std::fabs(e - A) <= eps && 2 * x < z - eps) ||
        (std::fabs(e + A) <= eps && z < -eps)) {  // A6
      C = A + C - e * s, x = x - z * s, e = e - 2 * A * s;
      continue;
    }
    if (std::fabs(z) > A + eps || (std::fabs(z - A) <= eps && 2 * x < e - eps) ||
        (std::fabs(z + A) <= eps && e < -eps)) {  // A7
      B = A + B - z * s, x = x - e * s, z = z - 2 * A * s;
      continue;
    }
    const double t = A + B + x + e + z;
    if (t < -eps || (std::fabs(t) <= eps && 2 * (A + e) + z > eps)) {  // A8
      C = A + B + C + x + e + z, x = 2 * B + x + z, e = 2 * A + e + z;
      continue;
    }
    return f;
  }
  ADD_FAILURE() << "the tolerated reduction did not end";
  return f;
}

Form doubleForm(double a, double b, double c, double alpha, double beta, double gamma) {
  return {a * a, b * b, c * c, 2 * b * c * std::cos(alpha * kRad), 2 * a * c * std::cos(beta * kRad),
          2 * a * b * std::cos(gamma * kRad)};
}

Form asForm(const NiggliForm& n) { return {n.A, n.B, n.C, n.xi, n.eta, n.zeta}; }

// The reduced forms of the papers lie on a boundary (xi = B). From the
// rounded deck values the exact comparisons stop at the equivalent form
// with xi just above -B, which the tolerated steps carry to the paper's form.
struct LiteratureCase {
  const char* name;
  UnitCell cell;  // from the paper's form
  Form reduced;
  double volume;
};

class LiteratureExample : public ::testing::TestWithParam<LiteratureCase> {};

TEST_P(LiteratureExample, ReducesToTheSameLatticeAsThePaper) {
  const LiteratureCase& c = GetParam();
  const ReducedCell r = reduce(c.cell, kPrimitive);
  EXPECT_EQ(r.reduction.end, ReductionEnd::Reduced);
  const Form ours = asForm(r.reduction.form);
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(ours[i], c.reduced[i], 1e-3) << i;
  EXPECT_NEAR(r.volume, c.volume, 1e-3);
  // By the predicates alone: the exact result is a Buerger cell on the
  // boundary, but not the Niggli cell; the paper's form is.
  const lattice::TolerantG6 exact{ours[0], ours[1], ours[2], ours[3], ours[4], ours[5]};
  const lattice::TolerantG6 paper{c.reduced[0], c.reduced[1], c.reduced[2], c.reduced[3], c.reduced[4], c.reduced[5]};
  EXPECT_TRUE(lattice::isBuergerReduced(exact, lattice::niggliEpsilon(exact)));
  EXPECT_FALSE(lattice::isNiggliReduced(exact, lattice::niggliEpsilon(exact)));
  EXPECT_TRUE(lattice::isNiggliReduced(paper, 0));
  const Form carried = toleratedReduction(ours, 1e-3);
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(carried[i], c.reduced[i], 2e-3) << i;
  // The tolerated reference reaches the same form from the paper's cell.
  const UnitCell& p = c.cell;
  const Form direct = toleratedReduction(doubleForm(p.a, p.b, p.c, p.alpha, p.beta, p.gamma), 1e-3);
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(direct[i], c.reduced[i], 2e-3) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Papers, LiteratureExample,
    ::testing::Values(
        // Krivy & Gruber (1976): (9, 27, 4, -5, -4, -22) -> (4, 9, 9, 9, 3, 4), the cell 2, 3, 3, 60, 75.52, 70.53.
        LiteratureCase{"KrivyGruber1976",
                       {3.0f, 5.196152f, 2.0f, 103.919749f, 109.471221f, 134.882107f},
                       {4, 9, 9, 9, 3, 4},
                       14.620192},
        // Gruber (1973): (4, 136, 76, -155, -31, 44) -> (4, 16, 16, 16, 3, 4).
        LiteratureCase{"Gruber1973",
                       {2.0f, 11.661904f, 8.717798f, 139.66731f, 152.746099f, 19.396626f},
                       {4, 16, 16, 16, 3, 4},
                       26.758177}),
    [](const auto& info) { return std::string(info.param.name); });

// Invariants over generated lattices in bases of every kind.

double unit(std::mt19937& rng) { return static_cast<double>(rng() >> 8) * 0x1p-24; }

struct Lattice {
  std::array<double, 6> cell;  // a, b, c, alpha, beta, gamma in degrees
  std::int32_t centring;
};

UnitCell asFloats(const std::array<double, 6>& c) {
  return {float(c[0]), float(c[1]), float(c[2]), float(c[3]), float(c[4]), float(c[5])};
}

double metricDeterminant(const std::array<double, 6>& c) {
  const double x = std::cos(c[3] * kRad), y = std::cos(c[4] * kRad), z = std::cos(c[5] * kRad);
  return 1 - x * x - y * y - z * z + 2 * x * y * z;
}

TEST(ExactNiggliReduction, InvariantsOverGeneratedLattices) {
  std::mt19937 rng(20240611);
  int tested = 0;
  while (tested < 400) {
    Lattice l;
    for (int i = 0; i < 3; ++i) l.cell[static_cast<size_t>(i)] = 2 + 10 * unit(rng);
    for (int i = 3; i < 6; ++i) l.cell[static_cast<size_t>(i)] = 60 + 60 * unit(rng);
    if (metricDeterminant(l.cell) < 0.1) continue;
    l.centring = 1 + static_cast<std::int32_t>(rng() % 4);
    ++tested;
    const UnitCell cell = asFloats(l.cell);
    SCOPED_TRACE(::testing::Message() << "cell " << cell.a << " " << cell.b << " " << cell.c << " " << cell.alpha
                                      << " " << cell.beta << " " << cell.gamma << " centring " << l.centring);
    const ReducedCell r = reduce(cell, l.centring);
    ASSERT_EQ(r.reduction.end, ReductionEnd::Reduced);

    // The volume of the primitive cell: the conventional volume times 1, 1/2, 1/2, 1/4.
    const double fraction[5] = {0, 1, 0.5, 0.5, 0.25};
    const double conventional = volumeOf(cell);
    EXPECT_NEAR(r.volume, conventional * fraction[l.centring], 2e-5 * conventional);

    // The conditions hold on the result, judged by the predicates alone: the
    // Buerger conditions always, the Niggli conditions within the libraries'
    // tolerance (generic cells lie on no boundary of them).
    const NiggliForm& f = r.reduction.form;
    const lattice::TolerantG6 form{f.A, f.B, f.C, f.xi, f.eta, f.zeta};
    const double epsilon = lattice::niggliEpsilon(form);
    EXPECT_TRUE(lattice::isBuergerReduced(form, epsilon));
    EXPECT_TRUE(lattice::isNiggliReduced(form, epsilon));

    // The reduced form passes every step unchanged.
    const ExactNiggliReduction again = reduceForm(r.reduction.form);
    EXPECT_EQ(again.end, ReductionEnd::Reduced);
    EXPECT_EQ(again.steps, 0);
    EXPECT_EQ(bitsOf(again.form), bitsOf(r.reduction.form));

    // Reduced twice gives the same cell.
    const UnitCell& once = r.cell;
    const ReducedCell twice = reduce(once, kPrimitive);
    EXPECT_EQ(twice.reduction.end, ReductionEnd::Reduced);
    EXPECT_NEAR(twice.cell.a, once.a, 1e-5 * once.a);
    EXPECT_NEAR(twice.cell.b, once.b, 1e-5 * once.b);
    EXPECT_NEAR(twice.cell.c, once.c, 1e-5 * once.c);
    EXPECT_NEAR(twice.cell.alpha, once.alpha, 1e-3);
    EXPECT_NEAR(twice.cell.beta, once.beta, 1e-3);
    EXPECT_NEAR(twice.cell.gamma, once.gamma, 1e-3);

    // The same lattice in another basis has the same Niggli cell.
    std::array<std::array<int, 3>, 3> m = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    for (int k = 0; k < 3; ++k) {
      const int i = static_cast<int>(rng() % 3), j = (i + 1 + static_cast<int>(rng() % 2)) % 3;
      const int factor = static_cast<int>(rng() % 5) - 2;
      for (int col = 0; col < 3; ++col) m[i][col] += factor * m[j][col];
    }
    const auto other = cellOfRows({once.a, once.b, once.c, once.alpha, once.beta, once.gamma}, m);
    if (other[3] < 10 || other[3] > 170 || other[4] < 10 || other[4] > 170 || other[5] < 10 || other[5] > 170) continue;
    const ReducedCell moved = reduce(asFloats(other), kPrimitive);
    ASSERT_EQ(moved.reduction.end, ReductionEnd::Reduced);
    EXPECT_NEAR(moved.cell.a, once.a, 1e-4 * once.a);
    EXPECT_NEAR(moved.cell.b, once.b, 1e-4 * once.b);
    EXPECT_NEAR(moved.cell.c, once.c, 1e-4 * once.c);
    EXPECT_NEAR(moved.cell.alpha, once.alpha, 1e-2);
    EXPECT_NEAR(moved.cell.beta, once.beta, 1e-2);
    EXPECT_NEAR(moved.cell.gamma, once.gamma, 1e-2);
  }
}

}  // namespace
