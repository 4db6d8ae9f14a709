// The matrix multiplicity test: the enumeration of all integer matrices of
// determinant +1 with entries -N..N, the matrices that leave the cell
// unchanged, the mean cell, and the deferral to the reduced cell.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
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

// The enumeration done the long way: every one of the (2N+1)^9 combinations
// in odometer order with M(1,1) fastest, the determinant by its cofactor
// formula, and the per-matrix comparison for each determinant of exactly +1.
// The production enumeration must not differ from this by a single bit.
void literalEnumeration(Run& run) {
  RunState& s = run.state;
  const int n = s.options.matrixRange;
  auto& m = s.testMatrix.m;
  s.cellPreservingCount = 0;
  for (auto& row : m) row.fill(-n);
  s.matricesTested = 0;
  for (;;) {
    const int det = m[0][0] * (m[1][1] * m[2][2] - m[2][1] * m[1][2]) +
                    m[0][2] * (m[1][0] * m[2][1] - m[2][0] * m[1][1]) +
                    m[0][1] * (m[1][2] * m[2][0] - m[2][2] * m[1][0]);
    if (det == 1) {
      ++s.matricesTested;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) s.trialMatrix.m[i][j] = static_cast<float>(m[i][j]);
      compareTransformedCell(run);
    }
    int digit = 0;
    for (; digit < 9; ++digit) {
      std::int32_t& d = m[digit / 3][digit % 3];
      if (d < n) {
        ++d;
        break;
      }
      if (digit < 8) d = -n;
    }
    if (digit == 9) break;  // M(3,3) was N as well: it keeps N
  }

  run.writeRecord("(I5,' MATRICES HAVE BEEN TESTED')", {s.matricesTested});
  run.writeRecord("(80X)");
  if (s.options.skipBuergerTest == 8) {
    run.writeRecord("(80X)");
    run.writeRecord("(' RESULT OF THE  BUERGER TEST ')");
    run.writeRecord("(I3,' MATRICES LEAVE THE AXES UNCHANGED ')", {s.axisPreservingCount});
    return;
  }
  run.writeRecord("(' RESULTS OF THE MATRIX MULTIPLICITY TEST ')");
  run.writeRecord("(80X)");
  run.writeRecord("(I2,' MATRICES LEAVE THE CELL UNCHANGED')", {s.cellPreservingCount});
  run.writeRecord("(80X)");
  for (float& sum : s.meanCellSums)
    sum = store(divide(widen(sum), widen(static_cast<float>(s.cellPreservingCount))));
  run.writeRecord("(' MEAN UNIT CELL VALUES CALCULATED BY THESE MATRICES')");
  run.writeRecord("(5X,F9.4,3X,F9.4,3X,F9.4)", {s.meanCellSums[0], s.meanCellSums[1], s.meanCellSums[2]});
  run.writeRecord("(5X,F9.4,3X,F9.4,3X,F9.4)", {s.meanCellSums[3], s.meanCellSums[4], s.meanCellSums[5]});
  writeSeparator(run);
}

template <typename T>
bool sameBits(const T& x, const T& y) {
  return std::memcmp(&x, &y, sizeof(T)) == 0;
}

std::string describe(const ReferenceCell& r) {
  char text[200];
  std::snprintf(text, sizeof text, "cell %g %g %g %g %g %g errors %g %g %g %g %g %g", r.a, r.b, r.c, r.alpha, r.beta,
                r.gamma, r.errorA, r.errorB, r.errorC, r.errorAlpha, r.errorBeta, r.errorGamma);
  return text;
}

// Runs both enumerations on the same state and compares everything they
// leave; returns the production outcome.
RunOutcome expectSameAsLiteral(const ReferenceCell& cell, int range, std::int32_t buergerSwitch) {
  SCOPED_TRACE(describe(cell) + " range " + std::to_string(range) + " switch 5 = " + std::to_string(buergerSwitch));
  EnumerationRun production, literal;
  production.setCell(cell, range, buergerSwitch);
  literal.setCell(cell, range, buergerSwitch);
  const RunOutcome p = production.outcome(enumerateMatrices);
  const RunOutcome l = literal.outcome(literalEnumeration);
  EXPECT_EQ(p.report, l.report);
  EXPECT_EQ(p.failed, l.failed);
  EXPECT_EQ(p.failureKind, l.failureKind);
  EXPECT_EQ(p.failureFunction, l.failureFunction);
  EXPECT_EQ(p.matricesTested, l.matricesTested);
  EXPECT_EQ(p.cellPreservingCount, l.cellPreservingCount);
  EXPECT_EQ(p.axisPreservingCount, l.axisPreservingCount);
  EXPECT_EQ(p.meanCellSumBits, l.meanCellSumBits);
  if (!l.failed) {
    // The workspace after a complete enumeration: the odometer's last
    // position, and the matrix, cell and comparison of the last matrix tested.
    EXPECT_TRUE(sameBits(p.testMatrix, l.testMatrix));
    EXPECT_TRUE(sameBits(p.trialMatrix, l.trialMatrix));
    EXPECT_TRUE(sameBits(p.transformedCell, l.transformedCell));
    EXPECT_TRUE(sameBits(p.comparison, l.comparison));
  }
  return p;
}

constexpr float kHuge = 1e30f;

// Cells of every lattice family and some that only a test can put into the
// workspace: nearly degenerate, flat, impossible, and so large that a sum
// overflows single precision.
const std::vector<ReferenceCell> kCells = {
    {5, 5, 5, 90, 90, 90},                 // cubic
    {4, 4, 6, 90, 90, 90},                 // tetragonal
    {3, 3, 5, 90, 90, 120},                // hexagonal
    {5, 5, 5, 75, 75, 75},                 // rhombohedral
    {3.8401f, 3.8401f, 3.8401f, 60, 60, 60},  // rhombohedral, the primitive cell of a face-centred cube
    {4, 5, 6, 90, 90, 90},                 // orthorhombic
    {4, 5, 6, 90, 100, 90},                // monoclinic
    {5, 5.5f, 6, 112, 113, 114},           // triclinic
    {5, 5, 5.00001f, 90, 90.0001f, 90},    // nearly cubic
    {3, 3.00001f, 3, 59.999f, 60.001f, 60},  // nearly rhombohedral
    {1, 1, 1, 119.99f, 119.99f, 119.99f},  // nearly flat
    {1, 1, 1, 120, 120, 120},              // flat: a+b+c is nearly the zero vector
    {1, 1, 1000, 90, 90, 90},              // elongated
    {1, 1, 1, 170, 170, 170},              // impossible angles: the metric is not positive
    {2e37f, 2e37f, 2e37f, 90, 90, 90},     // the sums of the mean cell overflow
    {1e38f, 1e38f, 1e38f, 90, 90, 90},     // a new axis longer than single precision holds
};

struct ErrorSet {
  float length, angle;
};
const std::vector<ErrorSet> kErrors = {{0.01f, 0.01f}, {0, 0}, {-0.01f, -0.01f}, {kHuge, kHuge}, {0.05f, 1.0f}};

TEST(MatrixEnumeration, AgreesWithTheLiteralOdometerOnEveryCellErrorModeAndRange) {
  int failures = 0, failuresAfterBlocks = 0;
  for (const ReferenceCell& shape : kCells)
    for (const ErrorSet& e : kErrors)
      for (std::int32_t buergerSwitch : {0, 8})
        for (int range : {0, 1}) {
          const RunOutcome o = expectSameAsLiteral(withErrors(shape, e.length, e.angle), range, buergerSwitch);
          if (o.failed) ++failures;
          if (o.failed && o.report.find("UNCHANGED") != std::string::npos) ++failuresAfterBlocks;
        }
  // Mixed errors, one per parameter.
  ReferenceCell mixed = {4, 4.001f, 6, 90, 90, 119.98f, 0.002f, 0.0005f, 0.3f, 0.0f, 0.05f, 0.02f};
  for (std::int32_t buergerSwitch : {1, 8}) expectSameAsLiteral(mixed, 1, buergerSwitch);
  // The table reaches the failure paths, some of them after matrices were reported.
  EXPECT_GT(failures, 0);
  EXPECT_GT(failuresAfterBlocks, 0);
}

TEST(MatrixEnumeration, AgreesWithTheLiteralOdometerAtRangeTwo) {
  expectSameAsLiteral(withErrors(kCells[0], 0.01f, 0.01f), 2, 0);       // cubic
  expectSameAsLiteral(withErrors(kCells[2], 0.01f, 0.05f), 2, 8);       // hexagonal, Buerger mode
  expectSameAsLiteral(withErrors(kCells[7], 1.0f, 10.0f), 2, 0);        // triclinic, wide errors
  expectSameAsLiteral(withErrors(kCells[11], 0.01f, 0.01f), 2, 0);      // flat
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
    DeckSpec spec;
    spec.withCell(d.cell[0], d.cell[1], d.cell[2], d.cell[3], d.cell[4], d.cell[5]);
    spec.centring = d.centring;
    auto reduced = [&](EnumerationRun& e) {
      // Deck and phases as the driver runs them up to the enumeration on the reduced cell.
      e.dir.write("deck.txt", deckText(spec));
      e.run.deck.open(e.dir.file("deck.txt"));
      ASSERT_TRUE(readInputDeck(e.run));
      computeCellMetric(e.run);
      readCentringAndMatrix(e.run);
      makePrimitiveCell(e.run);
      reduceToNiggli(e.run);
      e.state.options.matrixRange = 1;
    };
    for (std::int32_t buergerSwitch : {1, 8}) {
      EnumerationRun production, literal;
      reduced(production);
      reduced(literal);
      production.state.options.skipBuergerTest = literal.state.options.skipBuergerTest = buergerSwitch;
      const RunOutcome p = production.outcome(enumerateMatrices);
      const RunOutcome l = literal.outcome(literalEnumeration);
      EXPECT_FALSE(p.failed);
      EXPECT_EQ(p.report, l.report);
      EXPECT_EQ(p.matricesTested, l.matricesTested);
      EXPECT_EQ(p.cellPreservingCount, l.cellPreservingCount);
      EXPECT_EQ(p.axisPreservingCount, l.axisPreservingCount);
      EXPECT_EQ(p.meanCellSumBits, l.meanCellSumBits);
    }
  }
}

}  // namespace
