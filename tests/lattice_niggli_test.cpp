// The double-precision Niggli reduction of the lattice module: the worked
// examples of Krivy & Gruber (1976) and Gruber (1973), the boundary
// lattices on which an exact reduction stops at another reduced cell, the
// predicates on their own, and invariants over generated lattices.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "cellan/lattice/niggli.hpp"
#include "support/lattice_cell_expect.hpp"

using namespace cellan::lattice;
using cellan::Centring;
using cellan::centringOfCode;
using cellan::testing::expectCell;

namespace {

void expectForm(const TolerantG6& got, const TolerantG6& want, double tolerance) {
  EXPECT_NEAR(got.A, want.A, tolerance);
  EXPECT_NEAR(got.B, want.B, tolerance);
  EXPECT_NEAR(got.C, want.C, tolerance);
  EXPECT_NEAR(got.xi, want.xi, tolerance);
  EXPECT_NEAR(got.eta, want.eta, tolerance);
  EXPECT_NEAR(got.zeta, want.zeta, tolerance);
}

struct LiteratureCase {
  const char* source;
  TolerantG6 input, reduced;
};

TEST(LatticeNiggliLiterature, WorkedExamplesReduceToThePublishedForms) {
  const LiteratureCase cases[] = {
      {"Krivy & Gruber 1976", {9, 27, 4, -5, -4, -22}, {4, 9, 9, 9, 3, 4}},
      {"Gruber 1973", {4, 136, 76, -155, -31, 44}, {4, 16, 16, 16, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const TolerantNiggliReduction r = tolerantNiggli(c.input, niggliEpsilon(c.input));
    ASSERT_TRUE(r.converged);
    expectForm(r.form, c.reduced, 1e-9);
    EXPECT_EQ(determinant(r.fromInput), 1);
    expectForm(transformed(c.input, r.fromInput), c.reduced, 1e-9);
    EXPECT_TRUE(isNiggliReduced(r.form, 0));
  }
  // The Krivy-Gruber example as a cell: 2, 3, 3, 60, 75.52, 70.53 degrees.
  const TolerantCell cell = cellOf(TolerantG6{4, 9, 9, 9, 3, 4});
  expectCell(cell, {2, 3, 3, 60, 75.5225, 70.5288}, 1e-12, 1e-4);
}

struct PredicateCase {
  const char* what;
  TolerantG6 form;
  double epsilon;
  bool buerger, niggli;
};

TEST(LatticeNiggliPredicates, MainAndSpecialConditionsExactlyAndWithinEpsilon) {
  const PredicateCase cases[] = {
      {"Krivy-Gruber reduced form", {4, 9, 9, 9, 3, 4}, 0, true, true},
      {"its unreduced input", {9, 27, 4, -5, -4, -22}, 0, false, false},
      {"A = B needs |xi| <= |eta|", {4, 4, 9, 3, 2, 1}, 0, true, false},
      {"A < B by 1e-7: no boundary when exact", {4, 4 + 1e-7, 9, 3, 2, 1}, 0, true, true},
      {"A < B by 1e-7: the boundary within 1e-5", {4, 4 + 1e-7, 9, 3, 2, 1}, 1e-5, true, false},
      {"hexagonal 90 90 120", {9, 9, 25, 0, 0, -9}, 0, true, true},
      {"hexagonal 90 90 60: mixed signs", {9, 9, 25, 0, 0, 9}, 0, false, false},
      {"F cubic 60 60 60", {1, 1, 1, 1, 1, 1}, 0, true, true},
      {"F cubic 90 120 120: eta = -A needs zeta = 0", {1, 1, 1, 0, -1, -1}, 0, true, false},
      {"I cubic 109.47: sum 0 and 2(A + eta) + zeta <= 0", {3, 3, 3, -2, -2, -2}, 0, true, true},
      {"type II with A + B + xi + eta + zeta < 0: a + b + c is shorter than c", {3, 3, 3, -2.9, -2.9, -0.5}, 0,
       false, false},
      {"B > C", {1, 3, 2, 0, 0, 0}, 0, false, false},
      {"|xi| > B", {1, 2, 3, -2.5, 0, 0}, 0, false, false},
      {"zeta = A needs eta <= 2 xi", {4, 5, 6, 1, 3, 4}, 0, true, false},
      {"a right angle within epsilon of positive counts as 0", {4, 5, 6, -1, -1, 1e-9}, 1e-6, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(isBuergerReduced(c.form, c.epsilon), c.buerger);
    EXPECT_EQ(isNiggliReduced(c.form, c.epsilon), c.niggli);
  }
}

struct BoundaryCase {
  const char* what;
  TolerantCell input;
  Centring centring;
  TolerantCell niggli;  // cctbx's niggli_cell(), which gemmi and spglib agree with
};

// The primitive cell is formed here with the program's centring matrices;
// the reduction then starts from an exact boundary of the Niggli conditions
// in every case, where an exact single-precision reduction may stop at a
// different reduced cell of the same lattice.
TEST(LatticeNiggliBoundaries, TheLibrariesNiggliCellOnEveryKindOfBoundary) {
  const BoundaryCase cases[] = {
      {"hexagonal, gamma 120", {3.2094, 3.2094, 5.2105, 90, 90, 120}, Centring::P,
       {3.209400, 3.209400, 5.210500, 90, 90, 120}},
      {"hexagonal, gamma 60", {3.2094, 3.2094, 5.2105, 90, 90, 60}, Centring::P,
       {3.209400, 3.209400, 5.210500, 90, 90, 120}},
      {"hexagonal, c shortest", {5, 5, 3, 90, 90, 120}, Centring::P, {3, 5, 5, 120, 90, 90}},
      {"silicon F", {5.431021, 5.431021, 5.431021, 90, 90, 90}, Centring::F,
       {3.840312, 3.840312, 3.840312, 60, 60, 60}},
      {"SrZrO3 I", {5.8611, 8.2873, 5.8486, 90, 90, 90}, Centring::I,
       {5.848600, 5.857430, 5.857430, 60.041454, 60.049856, 60.049856}},
      {"alpha-iron I", {2.8665, 2.8665, 2.8665, 90, 90, 90}, Centring::I,
       {2.482462, 2.482462, 2.482462, 109.471221, 109.471221, 109.471221}},
      {"zircon tI", {6.6042, 6.6042, 5.9796, 90, 90, 90}, Centring::I,
       {5.544965, 5.544965, 5.544965, 106.901539, 106.901539, 114.742711}},
      {"tI, short c", {6, 6, 3, 90, 90, 90}, Centring::I, {3, 4.5, 4.5, 83.620630, 70.528779, 70.528779}},
      {"tetragonal on C axes", {4, 4, 7, 90, 90, 90}, Centring::C, {2.828427, 2.828427, 7, 90, 90, 90}},
      {"alpha-uranium oC", {2.8537, 5.8695, 4.9548, 90, 90, 90}, Centring::C,
       {2.853700, 3.263228, 4.954800, 90, 90, 115.928619}},
      {"oC with a = c", {5, 7, 5, 90, 90, 90}, Centring::C, {4.301163, 4.301163, 5, 90, 90, 108.924644}},
      {"graphite on orthohexagonal C axes", {2.464, 4.2678, 6.711, 90, 90, 90}, Centring::C,
       {2.464000, 2.464012, 6.711000, 90, 90, 119.999844}},
      {"oI", {4, 5, 6, 90, 90, 90}, Centring::I, {4, 4.387482, 4.387482, 69.472963, 62.880857, 62.880857}},
      {"oF", {4, 5, 6, 90, 90, 90}, Centring::F, {3.201562, 3.201562, 3.605551, 110.274516, 110.274516, 102.680383}},
      {"gypsum mC", {6.2845, 15.2079, 6.5263, 90, 127.41, 90}, Centring::C,
       {5.679233, 6.284500, 8.227624, 67.547669, 81.025624, 65.892546}},
      {"mP given with an acute beta", {5, 6, 7, 90, 80, 90}, Centring::P, {5, 6, 7, 90, 100, 90}},
      {"cubic P", {4, 4, 4, 90, 90, 90}, Centring::P, {4, 4, 4, 90, 90, 90}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TolerantNiggliReduction r = tolerantNiggli(transformed(c.input, primitiveFromCentred(c.centring)));
    ASSERT_TRUE(r.converged);
    expectCell(r.cell, c.niggli, 2e-6, 2e-5);
    EXPECT_TRUE(isNiggliReduced(r.form, r.epsilon));
  }
}

// Cells of random shape and size on random bases of the same lattice: the
// reduction keeps the volume, its result meets the Niggli conditions within
// its tolerance, its matrix is unimodular and gives the form from the input,
// and reducing the result again changes nothing.
TEST(LatticeNiggliInvariants, VolumeKeptConditionsMetIdempotentOverGeneratedLattices) {
  std::mt19937 rng(19760301);
  std::uniform_real_distribution<double> length(2.0, 30.0), angle(50.0, 130.0);
  std::uniform_int_distribution<int> entry(-3, 3);
  int checked = 0;
  while (checked < 2000) {
    const TolerantCell cell{length(rng), length(rng), length(rng), angle(rng), angle(rng), angle(rng)};
    TolerantG6 form = g6Of(cell);
    if (!(volumeOf(form) > 0.2 * cell.a * cell.b * cell.c)) continue;
    IntMatrix scramble;
    for (auto& row : scramble.m)
      for (int& x : row) x = entry(rng);
    if (determinant(scramble) != 1) continue;
    form = transformed(form, scramble);
    ++checked;
    const TolerantNiggliReduction r = tolerantNiggli(form, niggliEpsilon(form));
    ASSERT_TRUE(r.converged);
    EXPECT_NEAR(volumeOf(r.form), volumeOf(form), 1e-9 * volumeOf(form));
    EXPECT_TRUE(isNiggliReduced(r.form, r.epsilon));
    EXPECT_EQ(determinant(r.fromInput), 1);
    const TolerantG6 rebuilt = transformed(form, r.fromInput);
    expectForm(rebuilt, r.form, 1e-9 * form.C);
    const TolerantNiggliReduction again = tolerantNiggli(r.form, r.epsilon);
    EXPECT_EQ(again.passes, 0);
    EXPECT_EQ(again.fromInput, IntMatrix::identity());
  }
}

TEST(LatticeNiggliFailure, AFlatCellIsReportedAsNotConverged) {
  // c = a + b: no volume, no reduced cell
  const TolerantG6 flat = g6Of(TolerantCell{3, 4, 5, 90, 90, 90});
  const TolerantG6 degenerate = transformed(flat, IntMatrix{{{{1, 0, 0}, {0, 1, 0}, {1, 1, 0}}}});
  const TolerantNiggliReduction r = tolerantNiggli(degenerate, 1e-5);
  EXPECT_FALSE(r.converged);
  EXPECT_EQ(r.fromInput, IntMatrix::identity());
}

// A negative tolerance makes step 1 undo itself (A > B - |e| holds both
// ways round when A = B): the reduction stops at its pass cap and says so.
TEST(LatticeNiggliFailure, ACycleEndsAtThePassCap) {
  const TolerantNiggliReduction r = tolerantNiggli(TolerantG6{4, 4, 9, 1, 1, 1}, -1e-3);
  EXPECT_FALSE(r.converged);
  EXPECT_EQ(r.passes, kNiggliPassCap);
}

}  // namespace
