// The matrix multiplicity test: the enumeration of all integer matrices of
// determinant +1 with entries -N..N, the matrices that leave the cell
// unchanged, the mean cell, and the deferral to the reduced cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "cellan/lattice_symmetry.hpp"
#include "cellan/reduction.hpp"
#include "support/deck_builder.hpp"
#include "support/enumeration_run.hpp"
#include "support/literal_odometer.hpp"
#include "support/phase_run.hpp"
#include "support/run_helpers.hpp"
#include "symmetry/axis_cache.hpp"
#include "symmetry/determinant_one_counts.hpp"

using namespace cellan;
using namespace cellan::testing;

namespace {

std::string describe(const ReferenceCell& r) {
  char text[200];
  std::snprintf(text, sizeof text, "cell %g %g %g %g %g %g errors %g %g %g %g %g %g", r.a, r.b, r.c, r.alpha, r.beta,
                r.gamma, r.errorA, r.errorB, r.errorC, r.errorAlpha, r.errorBeta, r.errorGamma);
  return text;
}

const char* nameOf(ComparisonMode mode) { return mode == ComparisonMode::Buerger ? "Buerger" : "multiplicity"; }

struct Comparison {
  RunOutcome production, literal;
};

// The bits of each matched matrix's entries and deviation, in order.
std::vector<std::uint32_t> matchBits(const std::vector<MatchedMatrix>& matches) {
  std::vector<std::uint32_t> bits;
  for (const MatchedMatrix& m : matches) {
    for (const auto& row : m.matrix.m)
      for (float x : row) bits.push_back(std::bit_cast<std::uint32_t>(x));
    bits.push_back(std::bit_cast<std::uint32_t>(m.deviation));
  }
  return bits;
}

// Runs the production enumeration and the literal odometer on the same
// reference and compares what a caller can see of them: the report bytes,
// the counts and the mean cell bit for bit, or, when the run fails, the
// kind of failure and every record written before it.
Comparison expectSameAsLiteral(const SymmetryReference& reference, int range, ComparisonMode mode) {
  EnumerationRun production, literal;
  Comparison c;
  c.production = production.outcome([&](ReportFile& report, SymmetryTally&) {
    return enumerateMatrices(report, reference, range, mode);
  });
  c.literal = literal.outcome([&](ReportFile& report, SymmetryTally& tally) {
    return literalEnumeration(report, reference, range, mode, tally);
  });
  const RunOutcome& p = c.production;
  const RunOutcome& l = c.literal;
  EXPECT_EQ(p.report, l.report);
  EXPECT_EQ(p.failed, l.failed);
  EXPECT_EQ(p.failureKind, l.failureKind);
  EXPECT_EQ(p.failureFunction, l.failureFunction);
  if (!l.failed) {
    EXPECT_EQ(p.tally.matricesTested, l.tally.matricesTested);
    EXPECT_EQ(p.tally.cellPreservingCount, l.tally.cellPreservingCount);
    EXPECT_EQ(p.tally.axisPreservingCount, l.tally.axisPreservingCount);
    EXPECT_EQ(p.meanCellBits, l.meanCellBits);
    EXPECT_EQ(matchBits(p.tally.matches), matchBits(l.tally.matches));
  }
  // Without the list of matches kept, the same report and counts.
  EnumerationRun unkept;
  const RunOutcome u = unkept.outcome([&](ReportFile& report, SymmetryTally&) {
    return enumerateMatrices(report, reference, range, mode, MatchList::NotKept);
  });
  EXPECT_EQ(u.report, p.report);
  EXPECT_EQ(u.failed, p.failed);
  if (!p.failed) {
    EXPECT_EQ(u.tally.cellPreservingCount, p.tally.cellPreservingCount);
    EXPECT_EQ(u.tally.axisPreservingCount, p.tally.axisPreservingCount);
    EXPECT_EQ(u.meanCellBits, p.meanCellBits);
    EXPECT_TRUE(u.tally.matches.empty());
  }
  return c;
}

Comparison expectSameAsLiteral(const ReferenceCell& cell, int range, ComparisonMode mode) {
  SCOPED_TRACE(describe(cell) + " range " + std::to_string(range) + ", " + nameOf(mode) + " mode");
  return expectSameAsLiteral(referenceOf(cell), range, mode);
}

const std::string kCellBlockTitle = " THE FOLLOWING MATRIX LEAVE THE CELL UNCHANGED ";
const std::string kAxesBlockTitle = " THE FOLLOWING MATRIX LEAVE THE AXES UNCHANGED ";

// The matrix blocks of either mode in a report.
size_t blocksIn(const std::string& report) {
  const auto records = reportRecords(report);
  return static_cast<size_t>(std::count(records.begin(), records.end(), kCellBlockTitle) +
                             std::count(records.begin(), records.end(), kAxesBlockTitle));
}

constexpr float kHuge = 1e30f;

// Cells of every lattice family and some that only a test can hand to the
// enumeration: nearly degenerate, flat, impossible, so long that two new
// axes come out parallel to the last bit, and so large that a sum overflows
// single precision.
const std::vector<ReferenceCell> kCells = {
    {5, 5, 5, 90, 90, 90},                    // cubic
    {4, 4, 6, 90, 90, 90},                    // tetragonal
    {3, 3, 5, 90, 90, 120},                   // hexagonal
    {5, 5, 5, 75, 75, 75},                    // rhombohedral
    {3.8401f, 3.8401f, 3.8401f, 60, 60, 60},  // rhombohedral, the primitive cell of a face-centred cube
    {4, 5, 6, 90, 90, 90},                    // orthorhombic
    {4, 5, 6, 90, 100, 90},                   // monoclinic
    {5, 5.5f, 6, 112, 113, 114},              // triclinic
    {5, 5, 5.00001f, 90, 90.0001f, 90},       // nearly cubic
    {3, 3.00001f, 3, 59.999f, 60.001f, 60},   // nearly rhombohedral
    {1, 1, 1, 119.99f, 119.99f, 119.99f},     // nearly flat
    {1, 1, 1, 120, 120, 120},                 // flat: a+b+c is nearly the zero vector
    {1, 1, 1000, 90, 90, 90},                 // elongated
    {2, 5, 20000, 90, 90, 90},                // so elongated that a cosine rounds beyond 1
    {2, 5, 20000, 90, 90, 100},               // the same, first after 102 matrices that do not fail
    {1, 1, 1, 179.999f, 90, 90},              // b + c has length 0: a cosine divides by zero
    {0, 1, 1, 90, 90, 90},                    // a of length 0: a cosine is 0/0
    {1, 1, 1, 170, 170, 170},                 // impossible angles: the metric is not positive
    {2e37f, 2e37f, 2e37f, 90, 90, 90},        // the sums of the mean cell overflow
    {1e38f, 1e38f, 1e38f, 90, 90, 90},        // a new axis longer than single precision holds
};

struct ErrorSet {
  float length, angle;
};
const std::vector<ErrorSet> kErrors = {{0.01f, 0.01f}, {0, 0}, {-0.01f, -0.01f}, {kHuge, kHuge}, {0.05f, 1.0f}};

constexpr ComparisonMode kModes[] = {ComparisonMode::Multiplicity, ComparisonMode::Buerger};

TEST(MatrixEnumeration, AgreesWithTheLiteralOdometerOnEveryCellErrorSetModeAndRange) {
  std::set<std::string> failuresSeen;
  bool failureAfterBlocks = false;
  for (const ReferenceCell& shape : kCells)
    for (const ErrorSet& e : kErrors)
      for (ComparisonMode mode : kModes)
        for (int range : {0, 1}) {
          const Comparison c = expectSameAsLiteral(withErrors(shape, e.length, e.angle), range, mode);
          if (!c.literal.failed) continue;
          failuresSeen.insert(c.literal.failureKind + " " + c.literal.failureFunction);
          if (blocksIn(c.literal.report) > 0) failureAfterBlocks = true;
        }
  // Mixed errors, one per parameter.
  const ReferenceCell mixed = {4, 4.001f, 6, 90, 90, 119.98f, 0.002f, 0.0005f, 0.3f, 0.0f, 0.05f, 0.02f};
  for (ComparisonMode mode : kModes) expectSameAsLiteral(mixed, 1, mode);
  // The table reaches every way a length, a cosine, an angle or a mean can
  // fail, some of them after matrices were reported.
  EXPECT_EQ(failuresSeen, (std::set<std::string>{"domain error acos", "domain error sqrt", "division by zero ",
                                                  "invalid operation ", "overflow "}));
  EXPECT_TRUE(failureAfterBlocks);
}

TEST(MatrixEnumeration, AgreesWithTheLiteralOdometerAtRangeTwo) {
  for (const ReferenceCell& shape : kCells)
    for (ComparisonMode mode : kModes) expectSameAsLiteral(withErrors(shape, 0.01f, 0.01f), 2, mode);
  expectSameAsLiteral(withErrors(kCells[2], 0.01f, 0.05f), 2, ComparisonMode::Buerger);   // hexagonal
  expectSameAsLiteral(withErrors(kCells[7], 1.0f, 10.0f), 2, ComparisonMode::Multiplicity);  // triclinic, wide errors
  expectSameAsLiteral(withErrors(kCells[14], kHuge, kHuge), 2, ComparisonMode::Multiplicity);
}

// Two new axes of an extremely elongated cell can be parallel to the last
// bit of their stored lengths, so that rounding carries their cosine beyond
// 1 and the arc cosine fails, while every length of the matrix is sound.
// With errors that every cell meets, each matrix before the failing one is
// reported, so the report shows the point of failure; with small errors the
// failing matrix is one that could not leave the cell unchanged.
TEST(MatrixEnumeration, FailsOnTheCosineOfNearlyParallelAxesAtTheSameMatrixAsTheLiteralOdometer) {
  for (float error : {kHuge, 0.01f})
    for (int range : {1, 2}) {
      const Comparison c =
          expectSameAsLiteral(withErrors({2, 5, 20000, 90, 90, 100}, error, error), range, ComparisonMode::Multiplicity);
      ASSERT_TRUE(c.literal.failed);
      EXPECT_EQ(c.literal.failureKind, "domain error");
      EXPECT_EQ(c.literal.failureFunction, "acos");
      EXPECT_GT(c.literal.tally.matricesTested, 1);
      if (error != kHuge) continue;
      EXPECT_EQ(blocksIn(c.literal.report), static_cast<size_t>(c.literal.tally.matricesTested - 1));
      EXPECT_EQ(blocksIn(c.production.report), static_cast<size_t>(c.literal.tally.matricesTested - 1));
    }
}

// The double-precision bound that lets the enumeration defer a pair's cosine:
// wherever it clears a pair of sound rows, the cosine is sound; on a cell of
// ordinary shape it clears every pair that is not parallel, and on the
// elongated cell it declines the pairs whose cosine rounds beyond 1. The
// bound for a whole box clears the ordinary cells and no cell with a
// failing cosine.
TEST(CosineBound, ClearsOnlyPairsWhoseCosineIsSound) {
  for (const ReferenceCell& shape : kCells) {
    SCOPED_TRACE(describe(shape));
    const SymmetryReference reference = referenceOf(withErrors(shape, 0.01f, 0.01f));
    const detail::WideMetric metric = detail::widened(reference.metric);
    const detail::IntegerScalarProduct product(metric);
    const detail::CosineBound bound(reference.metric);
    const detail::RowBox box(2);
    std::vector<detail::CosineBound::RowTerms> rows;
    std::vector<bool> sound;
    for (int r = 0; r < box.size(); ++r) {
      const detail::IntRow& m = box.entries(r);
      const Wide squared = detail::squaredLength(metric, {Wide(m[0]), Wide(m[1]), Wide(m[2])}, SumGrouping::Comparison);
      sound.push_back(!detail::axisLengthFails(squared));
      rows.push_back(bound.termsOf(m, sound.back() ? detail::axisLength(squared) : 0.0f));
    }
    int declinedFailing = 0, failing = 0, declinedNotParallel = 0, failingNotParallel = 0;
    for (int j = 0; j < box.size(); ++j)
      for (int k = j + 1; k < box.size(); ++k) {
        if (!sound[size_t(j)] || !sound[size_t(k)]) continue;
        const bool ok = detail::soundAxisCosine(product(box.entries(j), box.entries(k)), rows[size_t(j)].length,
                                                rows[size_t(k)].length)
                            .has_value();
        const bool clears = detail::CosineBound::cannotFail(rows[size_t(j)], rows[size_t(k)]);
        if (clears) {
          EXPECT_TRUE(ok) << "rows " << j << " and " << k;
        }
        if (!ok) ++failing, declinedFailing += !clears;
        const bool parallel = detail::cross(box.entries(j), box.entries(k)) == detail::IntRow{0, 0, 0};
        declinedNotParallel += !clears && !parallel;
        failingNotParallel += !ok && !parallel;
      }
    EXPECT_EQ(declinedFailing, failing);
    if (shape.a == 4 && shape.b == 5 && shape.c == 6 && shape.beta == 90) {
      EXPECT_EQ(declinedNotParallel, 0);
    }
    if (shape.c == 20000) {
      EXPECT_GT(failing, 0);
    }

    // The bound for the whole box: it clears it only where no pair of rows
    // that are not parallel fails, and it clears every cell of ordinary shape.
    detail::SquaredLengthSpan span{INFINITY, 0};
    for (int r = 0; r < box.size(); ++r) {
      if (!sound[size_t(r)] || !detail::isPrimitive(box.entries(r))) continue;
      const double square = double(rows[size_t(r)].length) * double(rows[size_t(r)].length);
      span.least = std::min(span.least, square);
      span.largest = std::max(span.largest, square);
    }
    const bool boxCleared = detail::everyCosineSound(reference.metric, box.range(), span);
    if (boxCleared) {
      EXPECT_EQ(failingNotParallel, 0);
    }
    const bool ordinary = shape.a >= 1 && shape.c <= 10 && shape.alpha < 119 && shape.beta < 119;
    if (ordinary) {
      EXPECT_TRUE(boxCleared);
    }
  }
}

// The generator of the enumeration and the counts of its shortcut, against
// the odometer itself: the same matrices of determinant +1 in the same
// order, 3480 of them with entries -1..1 and 67704 with entries -2..2, and
// for every last row the number of matrices that end with it.
TEST(DeterminantOneMatrices, AreTheOdometersInItsOrderAndCountedByTheirLastRow) {
  const struct {
    int range;
    size_t count;
  } cases[] = {{1, 3480}, {2, 67704}};
  for (const auto& c : cases) {
    SCOPED_TRACE("range " + std::to_string(c.range));
    const int n = c.range;
    std::vector<std::array<int, 9>> odometer;
    std::array<int, 9> m;  // M(1,1), M(1,2), ... M(3,3): fastest first
    m.fill(-n);
    for (;;) {
      const int det = m[0] * (m[4] * m[8] - m[7] * m[5]) + m[2] * (m[3] * m[7] - m[6] * m[4]) +
                      m[1] * (m[5] * m[6] - m[8] * m[3]);
      if (det == 1) odometer.push_back(m);
      size_t digit = 0;
      while (digit < 9 && m[digit] == n) m[digit++] = -n;
      if (digit == 9) break;
      ++m[digit];
    }
    EXPECT_EQ(odometer.size(), c.count);

    const detail::RowBox box(n);
    std::vector<std::array<int, 9>> generated;
    detail::forEachDeterminantOne(box, [&](int r1, int r2, int r3) {
      std::array<int, 9> g;
      const int rows[3] = {r1, r2, r3};
      for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j) g[3 * i + j] = box.entries(rows[i])[j];
      generated.push_back(g);
    });
    EXPECT_EQ(generated, odometer);

    EXPECT_EQ(static_cast<size_t>(detail::determinantOneCount(box)), odometer.size());
    detail::DeterminantOneCounts counts(box);
    for (int r3 = 0; r3 < box.size(); ++r3) {
      const detail::IntRow& last = box.entries(r3);
      const auto endsWithIt = [&](const std::array<int, 9>& x) {
        return x[6] == last[0] && x[7] == last[1] && x[8] == last[2];
      };
      EXPECT_EQ(counts.withLastRow(r3), std::count_if(odometer.begin(), odometer.end(), endsWithIt));
    }
  }
}

// The same comparison on cells as the reduction leaves them (cosines from the
// degree values), through the real phases.
TEST(MatrixEnumeration, AgreesWithTheLiteralOdometerOnReducedCells) {
  struct Deck {
    std::array<std::string, 6> cell;
    const char* centring;
  };
  const Deck decks[] = {{{"5.430700", "5.430700", "5.430700", "90.000000", "90.000000", "90.000000"}, "4"},
                        {{"10.000000", "6.000000", "8.000000", "90.000000", "105.000000", "90.000000"}, "2"},
                        {{"4.000000", "4.000000", "4.000000", "90.000000", "90.000000", "90.000000"}, "3"}};
  for (const Deck& d : decks) {
    SCOPED_TRACE(d.cell[0] + " centring " + d.centring);
    DeckBuilder builder;
    builder.withCell(d.cell[0], d.cell[1], d.cell[2], d.cell[3], d.cell[4], d.cell[5]);
    builder.centring = d.centring;
    // Deck and phases as the driver runs them up to the enumeration on the reduced cell.
    PhaseRun phases(builder);
    const auto metric = phases.readThroughMetric();
    ASSERT_TRUE(metric.has_value());
    const UnitCell primitive = makePrimitiveCell(phases.report, metric->input, metric->tail.centring);
    const ReducedCell reduced = reduceToNiggli(phases.report, primitive);
    ASSERT_EQ(reduced.reduction.end, ReductionEnd::Reduced);
    for (ComparisonMode mode : kModes) {
      SCOPED_TRACE(nameOf(mode));
      const Comparison c = expectSameAsLiteral({reduced.metric, metric->head.errors}, kReducedCellRange, mode);
      EXPECT_FALSE(c.production.failed);
    }
  }
}

// The whole program on a deck: the section of the matrix multiplicity test
// and what follows it.

const std::string kStars = " " + std::string(78, '*') + " ";
constexpr size_t kSectionStart = 5 + 14;  // the head echo, then the cell metric section
const std::vector<std::string> kHeading = {"", kStars, "", "  >>>  MATRIX MULTIPLICITY TEST <<<", ""};
const std::vector<std::string> kDeferral = {"",
                                            " THE CALCULATION OF THE MATRIX MULTIPLICITY NEEDS ",
                                            " TOO MUCH TIME FROM YOUR CELL ",
                                            " THE PROGRAM CALCULATES FIRST THE NIGGLI CELL ",
                                            " ON WHICH IT PERFORMS THE FOLLOWING CALCULATIONS ",
                                            ""};

std::vector<std::string> afterMetric(const RunResult& r) {
  const auto records = reportRecords(r.report);
  if (records.size() < kSectionStart) return {};
  return {records.begin() + kSectionStart, records.end()};
}

std::vector<std::string> slice(const std::vector<std::string>& v, size_t from, size_t count) {
  if (from >= v.size()) return {};
  return {v.begin() + static_cast<std::ptrdiff_t>(from),
          v.begin() + static_cast<std::ptrdiff_t>(std::min(v.size(), from + count))};
}

size_t countOf(const std::vector<std::string>& v, const std::string& record) {
  return static_cast<size_t>(std::count(v.begin(), v.end(), record));
}

size_t indexOf(const std::vector<std::string>& v, const std::string& record, size_t from = 0) {
  const auto it = std::find(v.begin() + static_cast<std::ptrdiff_t>(std::min(from, v.size())), v.end(), record);
  return static_cast<size_t>(it - v.begin());
}

// The summary of a multiplicity enumeration, records 12 to 26.
std::vector<std::string> summary(const std::string& tested, const std::string& unchanged,
                                 const std::string& meanLengths, const std::string& meanAngles) {
  return {tested, "", " RESULTS OF THE MATRIX MULTIPLICITY TEST ", "", unchanged, "",
          " MEAN UNIT CELL VALUES CALCULATED BY THESE MATRICES", meanLengths, meanAngles, "", kStars, ""};
}

// The matrix of a block, read back from its three F5.2 rows.
std::array<std::array<int, 3>, 3> blockMatrix(const std::vector<std::string>& v, size_t title) {
  std::array<std::array<int, 3>, 3> m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      m[i][j] = static_cast<int>(std::lround(std::stod(v[title + 1 + i].substr(3 + 8 * j, 5))));
  return m;
}

struct CubeCase {
  const char* range;
  const char* tested;
};

class CubeMultiplicity : public ::testing::TestWithParam<CubeCase> {};

// The 24 rotations of the cube, each a signed permutation matrix, come in the
// order of the odometer and are averaged into the cube itself.
TEST_P(CubeMultiplicity, ListsTheTwentyFourRotationsInOdometerOrder) {
  DeckBuilder builder;
  builder.withSwitches(std::string("11011") + GetParam().range);
  const RunResult r = runDeck(deckText(builder));
  EXPECT_EQ(r.status, 0) << r.diagnostics;
  const auto v = afterMetric(r);
  EXPECT_EQ(slice(v, 0, 5), kHeading);
  EXPECT_EQ(slice(v, 5, 4), (std::vector<std::string>{
                                kCellBlockTitle,
                                "    1.00     .00     .00              5.0000       5.0000       5.0000",
                                "     .00   -1.00     .00             90.0000      90.0000      90.0000",
                                "     .00     .00   -1.00"}));
  ASSERT_EQ(v.size(), 5 + 24 * 4 + 12u);
  std::vector<std::array<int, 9>> keys;
  for (size_t block = 0; block < 24; ++block) {
    const size_t title = 5 + 4 * block;
    ASSERT_EQ(v[title], kCellBlockTitle);
    EXPECT_EQ(v[title + 1].substr(24), "              5.0000       5.0000       5.0000");
    EXPECT_EQ(v[title + 2].substr(24), "             90.0000      90.0000      90.0000");
    const auto m = blockMatrix(v, title);
    int det = m[0][0] * (m[1][1] * m[2][2] - m[2][1] * m[1][2]) + m[0][2] * (m[1][0] * m[2][1] - m[2][0] * m[1][1]) +
              m[0][1] * (m[1][2] * m[2][0] - m[2][2] * m[1][0]);
    EXPECT_EQ(det, 1);
    for (const auto& row : m) EXPECT_EQ(std::abs(row[0]) + std::abs(row[1]) + std::abs(row[2]), 1);
    keys.push_back({m[2][2], m[2][1], m[2][0], m[1][2], m[1][1], m[1][0], m[0][2], m[0][1], m[0][0]});
  }
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
  EXPECT_EQ(slice(v, 5 + 96, 12), summary(GetParam().tested, "24 MATRICES LEAVE THE CELL UNCHANGED",
                                          "        5.0000      5.0000      5.0000",
                                          "       90.0000     90.0000     90.0000"));
}

INSTANTIATE_TEST_SUITE_P(Ranges, CubeMultiplicity,
                         ::testing::Values(CubeCase{"1", " 3480 MATRICES HAVE BEEN TESTED"},
                                           CubeCase{"2", "67704 MATRICES HAVE BEEN TESTED"}),
                         [](const auto& info) { return std::string("Range") + info.param.range; });

TEST(MatrixMultiplicity, MonoclinicCellKeepsItsTwofoldAxisAndTheIdentity) {
  DeckBuilder builder;
  builder.withSwitches("110111").withCell("4.000000", "5.000000", "6.000000", "90.000000", "100.000000", "90.000000");
  const RunResult r = runDeck(deckText(builder));
  EXPECT_EQ(r.status, 0) << r.diagnostics;
  std::vector<std::string> expected = kHeading;
  expected.insert(expected.end(),
                  {kCellBlockTitle, "   -1.00     .00     .00              4.0000       5.0000       6.0000",
                   "     .00    1.00     .00             90.0000     100.0000      90.0000", "     .00     .00   -1.00",
                   kCellBlockTitle, "    1.00     .00     .00              4.0000       5.0000       6.0000",
                   "     .00    1.00     .00             90.0000     100.0000      90.0000", "     .00     .00    1.00"});
  const auto tail = summary(" 3480 MATRICES HAVE BEEN TESTED", " 2 MATRICES LEAVE THE CELL UNCHANGED",
                            "        4.0000      5.0000      6.0000", "       90.0000    100.0000     90.0000");
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(afterMetric(r), expected);
}

// Nothing leaves the cell unchanged: with range 0 no matrix is tested at all,
// with negative errors even the identity fails. The mean is then 0/0 and the
// run ends after record 20.
struct NoMatchCase {
  const char* name;
  const char* range;
  const char* lengthError;
  const char* tested;
};

class NothingUnchanged : public ::testing::TestWithParam<NoMatchCase> {};

TEST_P(NothingUnchanged, EndsWithTheArithmeticFailureAfterTheCount) {
  const NoMatchCase& c = GetParam();
  DeckBuilder builder;
  builder.withSwitches(std::string("11010") + c.range);  // the Buerger test would follow
  builder.lengthErrors = {c.lengthError, c.lengthError, c.lengthError};
  const RunResult r = runDeck(deckText(builder));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.diagnostics.find("arithmetic failure: invalid operation"), std::string::npos) << r.diagnostics;
  std::vector<std::string> expected = kHeading;
  expected.insert(expected.end(),
                  {c.tested, "", " RESULTS OF THE MATRIX MULTIPLICITY TEST ", "", " 0 MATRICES LEAVE THE CELL UNCHANGED", ""});
  EXPECT_EQ(afterMetric(r), expected);
  EXPECT_EQ(r.console.find("Stop - Program terminated."), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, NothingUnchanged,
                         ::testing::Values(NoMatchCase{"RangeZero", "0", "0.010000", "    0 MATRICES HAVE BEEN TESTED"},
                                           NoMatchCase{"IdentityFails", "1", "-0.010000",
                                                       " 3480 MATRICES HAVE BEEN TESTED"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The angle rule (strictly outside 30 to 140 degrees) and the range rule
// (above 2) send the test to the reduced cell with range 1, whatever the
// deck's range and switch 4.
struct DeferralCase {
  const char* name;
  std::array<std::string, 3> angles;
  const char* range;
  bool deferred;
  const char* tested = " 3480 MATRICES HAVE BEEN TESTED";
};

class Deferral : public ::testing::TestWithParam<DeferralCase> {};

TEST_P(Deferral, TestsTheReducedCellWithRangeOneOrTheDeckCellAsItIs) {
  const DeferralCase& c = GetParam();
  DeckBuilder builder;
  builder.withSwitches(std::string("11011") + c.range);
  builder.angles = c.angles;
  const RunResult r = runDeck(deckText(builder));
  EXPECT_EQ(r.status, 0) << r.diagnostics;
  const auto v = afterMetric(r);
  EXPECT_EQ(slice(v, 0, 5), kHeading);
  const size_t niggli = indexOf(v, "   >>>  DETERMINATION OF THE NIGGLI CELL  <<<");
  const size_t tested = indexOf(v, c.tested);
  ASSERT_LT(tested, v.size());
  EXPECT_EQ(countOf(v, c.tested), 1u);
  if (c.deferred) {
    EXPECT_EQ(slice(v, 5, 6), kDeferral);
    EXPECT_EQ(v[11], "");  // the primitive cell's separator follows at once
    EXPECT_EQ(v[12], kStars);
    EXPECT_EQ(v[14], " A PRIMITIVE UNIT CELL IS OBTAINED BY THE MATRIX : ");
    EXPECT_LT(niggli, tested);
    EXPECT_EQ(countOf(v, "   >>>  DETERMINATION OF THE NIGGLI CELL  <<<"), 1u);
  } else {
    EXPECT_NE(v[6], kDeferral[1]);
    EXPECT_EQ(niggli, v.size());  // switch 4 is 1: no reduction
  }
  EXPECT_EQ(v.back(), "");
  EXPECT_EQ(v[v.size() - 2], kStars);
}

const std::array<std::string, 3> kRight = {"90.000000", "90.000000", "90.000000"};

INSTANTIATE_TEST_SUITE_P(
    AnglesAndRanges, Deferral,
    ::testing::Values(DeferralCase{"Alpha140", {"140.000000", "90.000000", "90.000000"}, "1", false},
                      DeferralCase{"Gamma30", {"90.000000", "90.000000", "30.000000"}, "2", false,
                                   "67704 MATRICES HAVE BEEN TESTED"},
                      DeferralCase{"Alpha140_01RangeZero", {"140.010000", "90.000000", "90.000000"}, "0", true},
                      DeferralCase{"Beta140_01", {"90.000000", "140.010000", "90.000000"}, "1", true},
                      DeferralCase{"Gamma29_99RangeZero", {"90.000000", "90.000000", "29.990000"}, "0", true},
                      DeferralCase{"Alpha29_99", {"29.990000", "90.000000", "90.000000"}, "1", true},
                      DeferralCase{"Range3", kRight, "3", true}, DeferralCase{"Range4", kRight, "4", true},
                      DeferralCase{"Range5", kRight, "5", true}, DeferralCase{"Range6", kRight, "6", true},
                      DeferralCase{"Range7", kRight, "7", true}, DeferralCase{"Range8", kRight, "8", true},
                      DeferralCase{"Range9", kRight, "9", true}),
    [](const auto& info) { return std::string(info.param.name); });

// On the Niggli cell of a lattice, the matrices that leave the cell
// unchanged are the proper rotations of its holohedry: 24 for m-3m, 12 for
// 6/mmm, 8 for 4/mmm, 6 for -3m, 4 for mmm, 2 for 2/m, 1 for -1 (Int.
// Tables A, Table 9.1.7.1). Range 3 in the deck sends the test there; every
// Niggli cell's rotations have entries -1..1.
struct BravaisCase {
  const char* name;
  std::array<std::string, 6> cell;
  const char* centring;
  const char* unchanged;
};

class LatticeSymmetry : public ::testing::TestWithParam<BravaisCase> {};

TEST_P(LatticeSymmetry, CountsTheRotationsOfTheHolohedryOnTheNiggliCell) {
  const BravaisCase& c = GetParam();
  DeckBuilder builder;
  builder.withSwitches("110113").withCell(c.cell[0], c.cell[1], c.cell[2], c.cell[3], c.cell[4], c.cell[5]);
  builder.centring = c.centring;
  builder.lengthErrors = {"0.001000", "0.001000", "0.001000"};
  const RunResult r = runDeck(deckText(builder));
  EXPECT_EQ(r.status, 0) << r.diagnostics;
  const auto v = afterMetric(r);
  const size_t tested = indexOf(v, " 3480 MATRICES HAVE BEEN TESTED");
  ASSERT_LT(tested + 4, v.size());
  EXPECT_LT(indexOf(v, "   >>>  DETERMINATION OF THE NIGGLI CELL  <<<"), tested);
  EXPECT_EQ(v[tested + 4], c.unchanged);
}

INSTANTIATE_TEST_SUITE_P(
    BravaisLattices, LatticeSymmetry,
    ::testing::Values(
        BravaisCase{"cP", {"5.000000", "5.000000", "5.000000", "90.000000", "90.000000", "90.000000"}, "1",
                    "24 MATRICES LEAVE THE CELL UNCHANGED"},
        BravaisCase{"cI", {"4.000000", "4.000000", "4.000000", "90.000000", "90.000000", "90.000000"}, "3",
                    "24 MATRICES LEAVE THE CELL UNCHANGED"},
        BravaisCase{"cF", {"5.430700", "5.430700", "5.430700", "90.000000", "90.000000", "90.000000"}, "4",
                    "24 MATRICES LEAVE THE CELL UNCHANGED"},
        BravaisCase{"hP", {"3.000000", "3.000000", "5.000000", "90.000000", "90.000000", "120.000000"}, "1",
                    "12 MATRICES LEAVE THE CELL UNCHANGED"},
        BravaisCase{"tP", {"4.000000", "4.000000", "6.000000", "90.000000", "90.000000", "90.000000"}, "1",
                    " 8 MATRICES LEAVE THE CELL UNCHANGED"},
        BravaisCase{"tI", {"4.000000", "4.000000", "7.000000", "90.000000", "90.000000", "90.000000"}, "3",
                    " 8 MATRICES LEAVE THE CELL UNCHANGED"},
        BravaisCase{"tIFlat", {"6.000000", "6.000000", "3.000000", "90.000000", "90.000000", "90.000000"}, "3",
                    " 8 MATRICES LEAVE THE CELL UNCHANGED"},
        BravaisCase{"hRAcute", {"5.000000", "5.000000", "5.000000", "75.000000", "75.000000", "75.000000"}, "1",
                    " 6 MATRICES LEAVE THE CELL UNCHANGED"},
        BravaisCase{"hRObtuse", {"5.000000", "5.000000", "5.000000", "100.000000", "100.000000", "100.000000"}, "1",
                    " 6 MATRICES LEAVE THE CELL UNCHANGED"},
        BravaisCase{"oP", {"4.000000", "5.000000", "6.000000", "90.000000", "90.000000", "90.000000"}, "1",
                    " 4 MATRICES LEAVE THE CELL UNCHANGED"},
        BravaisCase{"oC", {"4.000000", "6.000000", "7.000000", "90.000000", "90.000000", "90.000000"}, "2",
                    " 4 MATRICES LEAVE THE CELL UNCHANGED"},
        BravaisCase{"oI", {"4.000000", "5.000000", "7.000000", "90.000000", "90.000000", "90.000000"}, "3",
                    " 4 MATRICES LEAVE THE CELL UNCHANGED"},
        BravaisCase{"oF", {"4.000000", "5.000000", "7.000000", "90.000000", "90.000000", "90.000000"}, "4",
                    " 4 MATRICES LEAVE THE CELL UNCHANGED"},
        BravaisCase{"mP", {"4.000000", "5.000000", "6.000000", "90.000000", "100.000000", "90.000000"}, "1",
                    " 2 MATRICES LEAVE THE CELL UNCHANGED"},
        BravaisCase{"mC", {"10.000000", "6.000000", "8.000000", "90.000000", "105.000000", "90.000000"}, "2",
                    " 2 MATRICES LEAVE THE CELL UNCHANGED"},
        BravaisCase{"aP", {"5.000000", "5.500000", "6.000000", "112.000000", "113.000000", "114.000000"}, "1",
                    " 1 MATRICES LEAVE THE CELL UNCHANGED"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
