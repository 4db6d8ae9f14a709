// The lattice module's rotation group within the errors, Bravais type and
// conventional cell: the gallery materials as their decks give them, cells
// on unconventional centred axes, the errors deciding the symmetry, and the
// properties every result has.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <cmath>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cellan/bit_cast.hpp"
#include "cellan/lattice/bravais.hpp"
#include "support/lattice_cell_expect.hpp"

using namespace cellan::lattice;
using cellan::Centring;
using cellan::centringOfCode;
using cellan::testing::expectCell;

namespace {

struct DeckLattice {
  TolerantCell cell;
  TolerantErrors errors;
  Centring centring = Centring::P;
};

// The cell (lines 8 and 9, columns 11-20, 31-40, 51-60), its errors (lines
// 11 and 12) and the centring (line 16, column 70) of a gallery deck.
DeckLattice readDeck(const std::string& name) {
  std::ifstream in(std::string(CELLAN_SOURCE_DIR) + "/examples/" + name + ".deck");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (lines.size() < 16) ADD_FAILURE() << name << ": no deck";
  const auto field = [&](int line, int column) { return std::stod(lines.at(line - 1).substr(column - 1, 10)); };
  DeckLattice d;
  d.cell = {field(8, 11), field(8, 31), field(8, 51), field(9, 11), field(9, 31), field(9, 51)};
  d.errors = {field(11, 11), field(11, 31), field(11, 51), field(12, 11), field(12, 31), field(12, 51)};
  d.centring = *centringOfCode(lines.at(15).at(69) - '0');
  return d;
}

int latticePointsOf(BravaisType type) {
  const std::string_view s = symbolOf(type);
  if (type == BravaisType::hR) return 3;
  switch (s[1]) {
    case 'P': return 1;
    case 'C':
    case 'I': return 2;
    default: return 4;
  }
}

// What holds for every result: the rotation count is the type's
// holohedry, the setting is right-handed with as many lattice points as the
// centring says, the matrix from the input gives the conventional cell, the
// symmetrised cell has the type's equal lengths and fixed angles exactly,
// and on the deck's own axes it lies within the deck's errors (floored) of
// the deck's cell, parameter by parameter: the rule that makes the answer.
void expectConsistent(const TolerantCell& input, const BravaisLattice& r, const TolerantErrors& errors) {
  EXPECT_EQ(static_cast<int>(r.rotations.rotations.size()), rotationOrderOf(r.type));
  EXPECT_EQ(determinant(r.conventionalFromNiggli), latticePointsOf(r.type));
  const TolerantCell moved = transformed(input, r.conventionalFromInput);
  expectCell(moved, r.conventional, 1e-9, 1e-7);
  const TolerantCell& s = r.symmetrised;
  switch (r.family) {
    case CrystalFamily::Cubic:
      EXPECT_EQ(s.b, s.a);
      EXPECT_EQ(s.c, s.a);
      [[fallthrough]];
    case CrystalFamily::Orthorhombic:
    case CrystalFamily::Tetragonal:
      if (r.family == CrystalFamily::Tetragonal) {
        EXPECT_EQ(s.b, s.a);
      }
      if (r.family == CrystalFamily::Orthorhombic && r.type != BravaisType::oC) {
        EXPECT_LE(s.a, s.b);
      }
      EXPECT_EQ(s.alpha, 90);
      EXPECT_EQ(s.beta, 90);
      EXPECT_EQ(s.gamma, 90);
      break;
    case CrystalFamily::Hexagonal:
      EXPECT_EQ(s.b, s.a);
      EXPECT_EQ(s.alpha, 90);
      EXPECT_EQ(s.beta, 90);
      EXPECT_EQ(s.gamma, 120);
      break;
    case CrystalFamily::Monoclinic:
      EXPECT_EQ(s.alpha, 90);
      EXPECT_EQ(s.gamma, 90);
      EXPECT_GE(s.beta, 90);
      break;
    case CrystalFamily::Triclinic:
      expectCell(r.conventional, r.niggli.cell, 1e-9, 1e-7);
      break;
  }
  const TolerantCell back = transformed(s, inverse(r.conventionalFromInput));
  const TolerantErrors e = flooredErrors(errors, input);
  const double slack = 1 + 1e-9;
  EXPECT_LE(std::abs(back.a - input.a), e.a * slack);
  EXPECT_LE(std::abs(back.b - input.b), e.b * slack);
  EXPECT_LE(std::abs(back.c - input.c), e.c * slack);
  EXPECT_LE(std::abs(back.alpha - input.alpha), e.alpha * slack);
  EXPECT_LE(std::abs(back.beta - input.beta), e.beta * slack);
  EXPECT_LE(std::abs(back.gamma - input.gamma), e.gamma * slack);
}

struct GalleryCase {
  const char* deck;
  BravaisType type;
  TolerantCell conventional;
  RationalMatrix fromInput;
};

const RationalMatrix kSame{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 1};

TEST(LatticeBravaisGallery, TypeAndConventionalCellOfEveryDeck) {
  const GalleryCase cases[] = {
      {"silicon", BravaisType::cF, {5.4307, 5.4307, 5.4307, 90, 90, 90}, kSame},
      {"sodium-chloride", BravaisType::cF, {5.6402, 5.6402, 5.6402, 90, 90, 90}, kSame},
      {"alpha-iron", BravaisType::cI, {2.8665, 2.8665, 2.8665, 90, 90, 90}, kSame},
      {"magnesium", BravaisType::hP, {3.2094, 3.2094, 5.2105, 90, 90, 120}, kSame},
      {"quartz", BravaisType::hP, {4.9134, 4.9134, 5.4052, 90, 90, 120}, kSame},
      // the deck's own matrix to the triple hexagonal cell, obverse
      {"corundum", BravaisType::hR, {4.758834, 4.758834, 12.990953, 90, 90, 120},
       {{{{1, -1, 0}, {0, 1, -1}, {1, 1, 1}}}, 1}},
      {"rutile", BravaisType::tP, {4.5937, 4.5937, 2.9587, 90, 90, 90}, kSame},
      {"zircon", BravaisType::tI, {6.6042, 6.6042, 5.9796, 90, 90, 90}, kSame},
      {"alpha-uranium", BravaisType::oC, {2.8537, 5.8695, 4.9548, 90, 90, 90}, kSame},
      // Pbnm: the standard order a < b < c is a, c, b; of the right-handed
      // settings as near to the input, the one that keeps c as entered
      {"forsterite", BravaisType::oP, {4.7535, 5.9807, 10.1943, 90, 90, 90},
       {{{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}}, 1}},
      // C2/c with beta 127.41: the C cell with beta nearest 90 has c = -(a + c)
      {"gypsum", BravaisType::mC, {6.2845, 15.2079, 5.679233, 90, 114.107454, 90},
       {{{{1, 0, 0}, {0, -1, 0}, {-1, 0, -1}}}, 1}},
      // triclinic: the Niggli cell
      {"kyanite", BravaisType::aP, {5.5724, 7.1262, 7.852, 73.97, 89.99, 78.89},
       {{{{0, 0, -1}, {1, 0, 0}, {0, -1, 0}}}, 1}},
      {"template", BravaisType::mP, {5, 6, 7, 90, 100, 90}, kSame},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deck);
    const DeckLattice deck = readDeck(c.deck);
    const std::optional<BravaisLattice> found = bravaisLatticeOf(deck.cell, deck.centring, deck.errors);
    ASSERT_TRUE(found);
    const BravaisLattice& r = *found;
    EXPECT_EQ(symbolOf(r.type), symbolOf(c.type));
    expectCell(r.conventional, c.conventional, 1e-5, 1e-5);
    EXPECT_EQ(r.conventionalFromInput, c.fromInput);
    expectConsistent(deck.cell, r, deck.errors);
  }
}

// The doors that answer a lattice alone (latticeOfCell) leave out the
// count of the matrix test on the Niggli cell, and those that give no
// candidates the rows below the answer; nothing else of the answer may
// move by a bit. And the misfit's transform takes the inverse of a
// candidate's axes over its determinant, not in lowest terms: each entry
// is read as a correctly rounded quotient, a value of the fraction alone.
TEST(LatticeBravaisGallery, TheAnswerWithoutTheCountIsTheAnswer) {
  const auto bits = [](double x) { return cellan::bit_cast<std::uint64_t>(x); };
  const auto sameCell = [&](const TolerantCell& x, const TolerantCell& y) {
    return bits(x.a) == bits(y.a) && bits(x.b) == bits(y.b) && bits(x.c) == bits(y.c) &&
           bits(x.alpha) == bits(y.alpha) && bits(x.beta) == bits(y.beta) && bits(x.gamma) == bits(y.gamma);
  };
  // The answer and its first `rows` rows, bit for bit.
  const auto expectSame = [&](const BravaisLattice& x, const BravaisLattice& y, size_t rows) {
    EXPECT_EQ(x.type, y.type);
    EXPECT_TRUE(sameCell(x.conventional, y.conventional));
    EXPECT_TRUE(sameCell(x.symmetrised, y.symmetrised));
    EXPECT_TRUE(sameCell(x.niggli.cell, y.niggli.cell));
    EXPECT_EQ(x.conventionalFromInput, y.conventionalFromInput);
    EXPECT_EQ(x.conventionalFromNiggli, y.conventionalFromNiggli);
    EXPECT_EQ(x.rotations.rotations, y.rotations.rotations);
    ASSERT_GE(x.candidates.size(), rows);
    ASSERT_GE(y.candidates.size(), rows);
    for (size_t i = 0; i < rows; ++i) {
      const LatticeCandidate& a = x.candidates[i];
      const LatticeCandidate& b = y.candidates[i];
      EXPECT_EQ(a.type, b.type);
      EXPECT_EQ(bits(a.deviation), bits(b.deviation));
      EXPECT_EQ(bits(a.misfit), bits(b.misfit));
      EXPECT_TRUE(sameCell(a.symmetrised, b.symmetrised));
      EXPECT_EQ(a.conventionalFromInput, b.conventionalFromInput);
      EXPECT_EQ(a.rotations, b.rotations);
    }
  };
  for (const char* name : {"silicon", "sodium-chloride", "alpha-iron", "magnesium", "quartz", "corundum", "rutile",
                           "zircon", "alpha-uranium", "forsterite", "gypsum", "kyanite", "template"}) {
    SCOPED_TRACE(name);
    const DeckLattice deck = readDeck(name);
    const std::optional<BravaisLattice> formed = bravaisLatticeOf(deck.cell, deck.centring, deck.errors);
    const std::optional<BravaisLattice> alone =
        bravaisLatticeOf(deck.cell, deck.centring, deck.errors, MatchCount::NotFormed);
    ASSERT_TRUE(formed && alone);
    EXPECT_GT(formed->rotations.matchedWithinErrors, 0);
    EXPECT_EQ(alone->rotations.matchedWithinErrors, 0);
    ASSERT_EQ(alone->candidates.size(), formed->candidates.size());
    expectSame(*alone, *formed, formed->candidates.size());
    for (const LatticeCandidate& x : alone->candidates) {
      const RationalMatrix over = inverseOverDeterminant(x.conventionalFromInput);
      EXPECT_GT(over.denominator, 0);
      EXPECT_EQ(lowestTerms(over), inverse(x.conventionalFromInput));
      EXPECT_TRUE(sameCell(transformed(x.symmetrised, over), transformed(x.symmetrised, inverse(x.conventionalFromInput))));
    }
    // Without the rows below the answer's symmetry: the same answer, and
    // the rows it has are the first rows of the whole list, those of as
    // many rotations as the answer or more.
    const std::optional<BravaisLattice> toAnswer =
        bravaisLatticeOf(deck.cell, deck.centring, deck.errors, MatchCount::NotFormed, CandidateRows::ToAnswer);
    ASSERT_TRUE(toAnswer);
    const auto upper = std::find_if(formed->candidates.begin(), formed->candidates.end(), [&](const LatticeCandidate& c) {
      return rotationOrderOf(c.type) < rotationOrderOf(formed->type);
    });
    ASSERT_EQ(toAnswer->candidates.size(), static_cast<size_t>(upper - formed->candidates.begin()));
    expectSame(*toAnswer, *formed, toAnswer->candidates.size());
  }
}

struct AxesCase {
  const char* what;
  TolerantCell cell;
  Centring centring;
  int countOnTheseAxes;  // the matrices of entries -1..1 that keep this cell
  BravaisType type;
  TolerantCell conventional;
};

// The count of matrices that keep a centred cell counts the rotations of
// the primitive lattice its axes span; the lattice of the deck has more, or
// fewer, and its Niggli cell shows them.
TEST(LatticeBravaisAxes, CentredAxesThatHideTheLatticeSymmetry) {
  const TolerantErrors errors{0.001, 0.001, 0.001, 0.02, 0.02, 0.02};
  const AxesCase cases[] = {
      {"graphite on C-centred orthohexagonal axes", {2.464, 4.2678, 6.711, 90, 90, 90}, Centring::C, 4,
       BravaisType::hP, {2.464, 2.464012, 6.711, 90, 90, 120}},
      {"silicon on body-centred tetragonal axes", {3.8403, 3.8403, 5.431, 90, 90, 90}, Centring::I, 8,
       BravaisType::cF, {5.431, 5.431, 5.431, 90, 90, 90}},
      {"C-centred orthorhombic with a = c", {5, 7, 5, 90, 90, 90}, Centring::C, 8, BravaisType::oC,
       {5, 7, 5, 90, 90, 90}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(cellPreservingCount(c.cell, errors), c.countOnTheseAxes);
    const std::optional<BravaisLattice> found = bravaisLatticeOf(c.cell, c.centring, errors);
    ASSERT_TRUE(found);
    const BravaisLattice& r = *found;
    EXPECT_EQ(symbolOf(r.type), symbolOf(c.type));
    expectCell(r.conventional, c.conventional, 2e-5, 2e-4);
    expectConsistent(c.cell, r, errors);
  }
}

struct ErrorsCase {
  const char* what;
  TolerantCell cell;
  Centring centring;
  TolerantErrors errors;
  int matched, rotations;
  BravaisType type;
};

// The symmetry follows the errors: the answer is the highest type whose
// symmetrised cell lies within the errors of the deck's cell, while the
// matrices that keep the cell compare a rotated cell with the cell, so that
// two errors add. a = 5, b = 5.0006, c = 5.0015 with errors of 0.001 fit a
// cube of 5.0007 (every length within 0.0008 of it), though of the 24
// rotations only 12 keep the cell within the errors, and those are no group;
// with errors of 0.0004 only a = b fits (tetragonal about c). The F cell of
// 12, 12.2, 12.1 angstrom and 89, 90, 92 degrees fits a cube of 12.1003 with
// errors of 0.25 angstrom and 3.5 degrees, 2.24 degrees away by Le Page's
// measure, as cctbx finds it.
TEST(LatticeBravaisErrors, TheErrorsDecideTheSymmetry) {
  const ErrorsCase cases[] = {
      {"near-cubic, errors 0.0001", {5, 5.0006, 5.0015, 90, 90, 90}, Centring::P,
       {1e-4, 1e-4, 1e-4, 0.01, 0.01, 0.01}, 4, 4, BravaisType::oP},
      {"near-cubic, errors 0.0004", {5, 5.0006, 5.0015, 90, 90, 90}, Centring::P,
       {4e-4, 4e-4, 4e-4, 0.01, 0.01, 0.01}, 4, 8, BravaisType::tP},
      {"near-cubic, errors 0.001", {5, 5.0006, 5.0015, 90, 90, 90}, Centring::P,
       {1e-3, 1e-3, 1e-3, 0.01, 0.01, 0.01}, 12, 24, BravaisType::cP},
      {"near-cubic, errors 0.002", {5, 5.0006, 5.0015, 90, 90, 90}, Centring::P,
       {2e-3, 2e-3, 2e-3, 0.01, 0.01, 0.01}, 24, 24, BravaisType::cP},
      {"SrZrO3 I, errors 0.001 and 0.02 degree", {5.8611, 8.2873, 5.8486, 90, 90, 90}, Centring::I,
       {1e-3, 1e-3, 1e-3, 0.02, 0.02, 0.02}, 4, 4, BravaisType::oI},
      {"SrZrO3 I, errors 0.007 and 0.02 degree", {5.8611, 8.2873, 5.8486, 90, 90, 90}, Centring::I,
       {7e-3, 7e-3, 7e-3, 0.02, 0.02, 0.02}, 4, 8, BravaisType::tI},
      {"SrZrO3 I, errors 0.01 and 0.02 degree", {5.8611, 8.2873, 5.8486, 90, 90, 90}, Centring::I,
       {1e-2, 1e-2, 1e-2, 0.02, 0.02, 0.02}, 12, 24, BravaisType::cF},
      {"F, errors 0.25 and 3.5 degrees", {12, 12.2, 12.1, 89, 90, 92}, Centring::F,
       {0.25, 0.25, 0.25, 3.5, 3.5, 3.5}, 16, 24, BravaisType::cF},
      {"monoclinic beta 90.05, errors 0.02 degree", {5, 6, 7, 90, 90.05, 90}, Centring::P,
       {1e-3, 1e-3, 1e-3, 0.02, 0.02, 0.02}, 2, 2, BravaisType::mP},
      {"monoclinic beta 90.05, errors 0.1 degree", {5, 6, 7, 90, 90.05, 90}, Centring::P,
       {1e-3, 1e-3, 1e-3, 0.1, 0.1, 0.1}, 4, 4, BravaisType::oP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<BravaisLattice> found = bravaisLatticeOf(c.cell, c.centring, c.errors);
    ASSERT_TRUE(found);
    const BravaisLattice& r = *found;
    EXPECT_EQ(r.rotations.matchedWithinErrors, c.matched);
    EXPECT_EQ(static_cast<int>(r.rotations.rotations.size()), c.rotations);
    EXPECT_EQ(symbolOf(r.type), symbolOf(c.type));
    expectConsistent(c.cell, r, c.errors);
  }
}

bool isGroup(const std::vector<IntMatrix>& set) {
  const auto has = [&](const IntMatrix& m) { return std::find(set.begin(), set.end(), m) != set.end(); };
  if (!has(IntMatrix::identity())) return false;
  for (const auto& x : set)
    for (const auto& y : set)
      if (!has(x * y)) return false;
  return true;
}

TEST(LatticeBravaisRotations, CandidatesAndTheGroupsFoundAmongThem) {
  for (const auto& [range, count] : {std::pair{1, 3480u}, std::pair{2, 67704u}}) {
    const auto& candidates = rotationCandidates(range);
    EXPECT_EQ(candidates.size(), count);
    std::set<std::array<std::array<int, 3>, 3>> distinct;
    for (const auto& m : candidates) {
      EXPECT_EQ(determinant(m), 1);
      distinct.insert(m.m);
    }
    EXPECT_EQ(distinct.size(), candidates.size());
  }
  EXPECT_TRUE(rotationCandidates(0).empty());
  for (const char* deck : {"silicon", "magnesium", "corundum", "zircon", "forsterite", "gypsum", "kyanite"}) {
    SCOPED_TRACE(deck);
    const DeckLattice d = readDeck(deck);
    const std::optional<BravaisLattice> found = bravaisLatticeOf(d.cell, d.centring, d.errors);
    ASSERT_TRUE(found);
    const BravaisLattice& r = *found;
    EXPECT_TRUE(isGroup(r.rotations.rotations));
    for (const auto& m : r.rotations.rotations) EXPECT_TRUE(preservesCell(r.niggli.cell, m, d.errors));
  }
}

// The search measures rows and cosines first and forms only the triples of
// rows that can match; it must give what the definition gives, the
// candidates that keep the cell, in the candidates' order, and the group
// taken from them is a group, the matched set whole when that is one. The
// cells: the gallery's, the errors cases above, and errors so large that
// more than 48 matrices match.
TEST(LatticeBravaisRotations, TheSearchGivesTheCandidatesThatKeepTheCell) {
  std::vector<DeckLattice> cells;
  for (const char* deck : {"silicon", "alpha-iron", "magnesium", "corundum", "zircon", "forsterite", "gypsum",
                           "kyanite", "template"})
    cells.push_back(readDeck(deck));
  const TolerantErrors tight{1e-4, 1e-4, 1e-4, 0.01, 0.01, 0.01}, cubicish{1e-3, 1e-3, 1e-3, 0.01, 0.01, 0.01},
      loose{1e-2, 1e-2, 1e-2, 0.02, 0.02, 0.02}, huge{0.5, 0.5, 0.5, 5, 5, 5};
  const TolerantCell nearCube{5, 5.0006, 5.0015, 90, 90, 90}, srzro3{5.8611, 8.2873, 5.8486, 90, 90, 90};
  cells.push_back({nearCube, tight, Centring::P});
  cells.push_back({nearCube, cubicish, Centring::P});
  cells.push_back({srzro3, loose, Centring::I});
  cells.push_back({{5, 6, 7, 90, 90.05, 90}, {1e-3, 1e-3, 1e-3, 0.1, 0.1, 0.1}, Centring::P});
  cells.push_back({{5.4307, 5.4307, 5.4307, 90, 90, 90}, huge, Centring::F});
  for (const DeckLattice& d : cells) {
    SCOPED_TRACE(::testing::Message() << d.cell.a << " " << d.cell.b << " " << d.cell.c << " centring "
                                      << static_cast<int>(d.centring) << " errors " << d.errors.a);
    const TolerantNiggliReduction niggli = tolerantNiggli(transformed(d.cell, primitiveFromCentred(d.centring)));
    ASSERT_TRUE(niggli.converged);
    for (int range : {1, 2}) {
      std::vector<IntMatrix> keeping;
      for (const IntMatrix& m : rotationCandidates(range))
        if (preservesCell(niggli.cell, m, d.errors)) keeping.push_back(m);
      EXPECT_EQ(cellPreservingMatrices(niggli.cell, d.errors, range), keeping) << "range " << range;
    }
    const std::vector<IntMatrix> matched = cellPreservingMatrices(niggli.cell, d.errors);
    const RotationGroup group = latticeRotationGroup(niggli.cell, d.errors);
    EXPECT_EQ(group.matchedWithinErrors, static_cast<int>(matched.size()));
    EXPECT_EQ(group.rotations == matched, isGroup(matched));
    if (matched.size() <= 48) {
      EXPECT_TRUE(isGroup(group.rotations));
    }
  }
}

bool everyProductIsIn(const std::vector<IntMatrix>& set) {
  for (const auto& x : set)
    for (const auto& y : set)
      if (std::find(set.begin(), set.end(), x * y) == set.end()) return false;
  return true;
}

// The closure test builds the group the matrices generate instead of
// forming every product; it must answer as the definition does. The sets:
// the rotation groups of the gallery, the subgroups generated by each pair
// of the cube's rotations, each with one element taken away and with one
// more of the cube's added, and a few that hold matrices with an entry of 2.
TEST(LatticeBravaisRotations, TheClosureTestAnswersAsEveryProductWould) {
  std::vector<std::vector<IntMatrix>> sets = {{}, {IntMatrix::identity()}};
  std::vector<IntMatrix> cube;
  for (const char* deck : {"silicon", "magnesium", "corundum", "zircon", "forsterite", "gypsum", "kyanite"}) {
    const DeckLattice d = readDeck(deck);
    const std::optional<BravaisLattice> found = bravaisLatticeOf(d.cell, d.centring, d.errors);
    ASSERT_TRUE(found);
    sets.push_back(found->rotations.rotations);
    if (found->rotations.rotations.size() == 24) cube = found->rotations.rotations;
  }
  ASSERT_EQ(cube.size(), 24u);
  for (const IntMatrix& x : cube)
    for (const IntMatrix& y : cube) {
      std::vector<IntMatrix> generated = {IntMatrix::identity()};
      for (size_t k = 0; k < generated.size(); ++k)
        for (const IntMatrix& g : {x, y})
          if (std::find(generated.begin(), generated.end(), generated[k] * g) == generated.end())
            generated.push_back(generated[k] * g);
      sets.push_back(generated);
    }
  for (size_t i = 0, n = sets.size(); i < n; ++i)
    for (size_t k = 0; k < sets[i].size(); ++k) {
      std::vector<IntMatrix> fewer = sets[i];
      fewer.erase(fewer.begin() + static_cast<long>(k));
      sets.push_back(fewer);
      std::vector<IntMatrix> more = sets[i];
      more.push_back(cube[(i + k) % cube.size()]);
      sets.push_back(more);
    }
  const IntMatrix shear{{{{1, 2, 0}, {0, 1, 0}, {0, 0, 1}}}}, back{{{{1, -2, 0}, {0, 1, 0}, {0, 0, 1}}}};
  sets.push_back({IntMatrix::identity(), shear});
  sets.push_back({IntMatrix::identity(), shear, back, shear * shear, back * back});
  int closed = 0;
  for (const auto& set : sets) {
    const bool expected = everyProductIsIn(set);
    EXPECT_EQ(isClosedUnderProducts(set), expected) << "a set of " << set.size();
    closed += expected;
  }
  // both answers are well represented
  EXPECT_GT(closed, 100);
  EXPECT_GT(static_cast<int>(sets.size()) - closed, 1000);
}

TEST(LatticeBravaisFailure, AFlatCellHasNoLattice) {
  const TolerantErrors errors{0.001, 0.001, 0.001, 0.02, 0.02, 0.02};
  EXPECT_FALSE(bravaisLatticeOf({3, 4, 7, 0, 0, 0}, Centring::P, errors));
  EXPECT_FALSE(bravaisLatticeOf({3, 4, 5, 90, 90, 180}, Centring::P, errors));
}

// Cells of the Python module's double precision that the lattice fuzzer
// found, whose reductions took steps or entries beyond the integers (a
// signed overflow, so a wrong answer or none at all; the sanitizer build
// runs them). A step of the plane reduction beyond 2^10 is not taken, and a
// change of basis that leaves int ends the answer as a cell that does not
// reduce.
TEST(LatticeBravaisFailure, ReductionsBeyondTheIntegers) {
  const struct {
    const char* what;
    TolerantCell cell;
    TolerantErrors errors;
    bool found;
  } cases[] = {
      {"b 10^108 beside a 6: the plane's step would be 10^102",
       {6.284500000000151, 4.697595239639863e108, 1.932542771476466e39, 90, 114.107454, 90},
       {0.00099237060546875, 2.061382e-317, 0, 0, 0, 0}, true},
      {"a ten-billionth of a degree from flat: Niggli entries of 222,271",
       {4.9912109375, 80.00311279296875, 5.000000760308467, 40.000000000116415, 40, 80},
       {0, 0, 0, 0, 0, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<BravaisLattice> found = bravaisLatticeOf(c.cell, Centring::P, c.errors);
    EXPECT_EQ(found.has_value(), c.found);
    EXPECT_EQ(found.has_value(), bravaisLatticeOf(c.cell, Centring::P, c.errors, MatchCount::NotFormed,
                                                  CandidateRows::ToAnswer).has_value());
  }
}

TEST(LatticeBravaisCentring, TheProgramsPrimitiveCellsOfTheCentredLattices) {
  const struct {
    Centring centring;
    Fraction volume;
  } cases[] = {{Centring::P, {1, 1}}, {Centring::C, {1, 2}}, {Centring::I, {1, 2}}, {Centring::F, {1, 4}}};
  for (const auto& c : cases) EXPECT_EQ(determinant(primitiveFromCentred(c.centring)), c.volume);
  // the F cell of silicon: (a+b)/2, (b+c)/2, (a-b)/2 are a/sqrt(2) long,
  // at 120, 90 and 60 degrees
  const TolerantCell primitive = transformed(TolerantCell{5.4307, 5.4307, 5.4307, 90, 90, 90}, primitiveFromCentred(Centring::F));
  const double half = 5.4307 / std::sqrt(2.0);
  expectCell(primitive, {half, half, half, 120, 90, 60}, 1e-12, 1e-9);
}

}  // namespace

namespace {

// The claim behind the candidates: on a Niggli cell every lattice rotation
// has entries -1..1. Of the determinant +1 matrices with entries -2..2,
// those that keep the Niggli cell of a gallery deck (one lattice of nearly
// every type) are exactly as many as the candidates found. The cross-check
// verifies the claim against cctbx on every generated lattice.
TEST(LatticeBravaisRotations, NoRotationOfANiggliCellNeedsAnEntryOfTwo) {
  for (const char* deck : {"silicon", "alpha-iron", "magnesium", "corundum", "rutile", "zircon", "alpha-uranium",
                           "forsterite", "gypsum", "template"}) {
    SCOPED_TRACE(deck);
    const DeckLattice d = readDeck(deck);
    const std::optional<BravaisLattice> found = bravaisLatticeOf(d.cell, d.centring, d.errors);
    ASSERT_TRUE(found);
    const BravaisLattice& r = *found;
    const int keeping = cellPreservingCount(r.niggli.cell, d.errors, 2);
    EXPECT_EQ(keeping, r.rotations.matchedWithinErrors);
    EXPECT_EQ(keeping, rotationOrderOf(r.type));
  }
}

}  // namespace

namespace {

// Crystallographers type 0 for the errors of the parameters that their
// lattice's symmetry fixes (the angles of 90 and 120 degrees, the lengths
// equal to a), or for all six. Every Bravais type, entered with its own
// centring as a deck stores it (floats), keeps its type under either: the
// floor of the errors, a few units in the last place of the float,
// absorbs the double rounding (60.00000000000001 degrees on the Niggli cell
// of a cube) that an error of 0 would count against the symmetry.
struct ZeroErrorsCase {
  BravaisType type;
  Centring centring;
  TolerantCell cell;
  // which of a, b, c, alpha, beta, gamma the symmetry fixes
  std::array<bool, 6> fixed;
};

TolerantCell asStored(const TolerantCell& c) {
  const auto f = [](double x) { return static_cast<double>(static_cast<float>(x)); };
  return {f(c.a), f(c.b), f(c.c), f(c.alpha), f(c.beta), f(c.gamma)};
}

TEST(LatticeBravaisZeroErrors, EveryTypeKeepsItsSymmetryWithErrorsOfZero) {
  constexpr bool F = false, T = true;
  const ZeroErrorsCase cases[] = {
      {BravaisType::aP, Centring::P, {5.1, 6.2, 7.3, 81, 97, 103}, {F, F, F, F, F, F}},
      {BravaisType::mP, Centring::P, {5, 6, 7, 90, 100, 90}, {F, F, F, T, F, T}},
      {BravaisType::mC, Centring::C, {9.1, 5.3, 6.8, 90, 108, 90}, {F, F, F, T, F, T}},
      {BravaisType::oP, Centring::P, {4.75, 5.98, 10.19, 90, 90, 90}, {F, F, F, T, T, T}},
      {BravaisType::oC, Centring::C, {2.85, 5.87, 4.95, 90, 90, 90}, {F, F, F, T, T, T}},
      {BravaisType::oI, Centring::I, {4.1, 5.3, 7.7, 90, 90, 90}, {F, F, F, T, T, T}},
      {BravaisType::oF, Centring::F, {5.2, 6.4, 9.9, 90, 90, 90}, {F, F, F, T, T, T}},
      {BravaisType::tP, Centring::P, {4.5937, 4.5937, 2.9587, 90, 90, 90}, {F, T, F, T, T, T}},
      {BravaisType::tI, Centring::I, {6.6042, 6.6042, 5.9796, 90, 90, 90}, {F, T, F, T, T, T}},
      {BravaisType::hP, Centring::P, {3.2094, 3.2094, 5.2105, 90, 90, 120}, {F, T, F, T, T, T}},
      // rhombohedral axes: b = c = a and beta = gamma = alpha
      {BravaisType::hR, Centring::P, {5.1284, 5.1284, 5.1284, 55.28, 55.28, 55.28}, {F, T, T, F, T, T}},
      {BravaisType::cP, Centring::P, {4.0, 4.0, 4.0, 90, 90, 90}, {F, T, T, T, T, T}},
      {BravaisType::cI, Centring::I, {3.1652, 3.1652, 3.1652, 90, 90, 90}, {F, T, T, T, T, T}},  // tungsten
      {BravaisType::cF, Centring::F, {3.6149, 3.6149, 3.6149, 90, 90, 90}, {F, T, T, T, T, T}},  // copper
  };
  for (const ZeroErrorsCase& c : cases) {
    const TolerantCell cell = asStored(c.cell);
    const double free[6] = {0.001, 0.001, 0.001, 0.01, 0.01, 0.01};
    double fixedZero[6];
    for (int i = 0; i < 6; ++i) fixedZero[i] = c.fixed[i] ? 0 : free[i];
    const TolerantErrors onFixed{fixedZero[0], fixedZero[1], fixedZero[2], fixedZero[3], fixedZero[4], fixedZero[5]};
    const TolerantErrors none{};
    for (const auto& [what, errors] : {std::pair{"errors 0 where fixed", onFixed}, std::pair{"errors 0", none}}) {
      SCOPED_TRACE(std::string(symbolOf(c.type)) + ", " + what);
      const std::optional<BravaisLattice> found = bravaisLatticeOf(cell, c.centring, errors);
      ASSERT_TRUE(found);
      EXPECT_EQ(symbolOf(found->type), symbolOf(c.type));
      EXPECT_EQ(static_cast<int>(found->rotations.rotations.size()), rotationOrderOf(c.type));
      // the matrices that keep the Niggli cell are that group, as the
      // deferred matrix test counts them
      EXPECT_EQ(cellPreservingCount(found->niggli.cell, errors, 1), rotationOrderOf(c.type));
    }
  }
}

TEST(LatticeBravaisZeroErrors, TheFloorIsFourUnitsInTheLastPlaceOfTheFloat) {
  EXPECT_EQ(errorFloor(90), std::ldexp(4.0, 7 - 24));      // 90 = 0.703 x 2^7: ulp 2^-17
  EXPECT_EQ(errorFloor(60), std::ldexp(4.0, 6 - 24));      // 60 = 0.9375 x 2^6
  EXPECT_EQ(errorFloor(3.6149), std::ldexp(4.0, 2 - 24));  // ulp 2^-22
  EXPECT_EQ(errorFloor(0.75), std::ldexp(4.0, 0 - 24));
  // every binary exponent of the float, normal and subnormal, its largest
  // and smallest values and a negative one, against frexp and ldexp
  for (int k = -149; k <= 127; ++k)
    for (double scale : {1.0, 1.5, 1.9999998807907104, -1.25}) {
      const double value = std::ldexp(scale, k);
      const float stored = static_cast<float>(std::abs(value));
      if (!(stored > 0) || std::isinf(stored)) continue;
      int exponent = 0;
      std::frexp(stored, &exponent);
      EXPECT_EQ(errorFloor(value), std::ldexp(4.0, exponent - 24)) << value;
    }
  EXPECT_EQ(errorFloor(0), 0.0);
  const TolerantErrors e = flooredErrors({0.01, 0, 0, 0.5, 0, 0}, {3.6149, 3.6149, 3.6149, 90, 60, 60});
  EXPECT_EQ(e.a, 0.01);
  EXPECT_EQ(e.b, errorFloor(3.6149));
  EXPECT_EQ(e.alpha, 0.5);
  EXPECT_EQ(e.beta, errorFloor(60));
}

}  // namespace

namespace {

// The lattices nearby of the F cell that fits a cube within its errors:
// every type cctbx lists within 3 degrees, from the highest symmetry down,
// with cctbx's deviations (2.2362 degrees for cF), and the answer the first
// that fits. With errors of 0.1 angstrom and 1 degree no cubic, tetragonal
// or rhombohedral cell fits, and the answer falls to the monoclinic C one.
TEST(LatticeCandidates, TheLatticesNearbyOfAPseudoCubicCell) {
  const TolerantCell cell{12, 12.2, 12.1, 89, 90, 92};
  const auto found = bravaisLatticeOf(cell, Centring::F, {0.25, 0.25, 0.25, 3.5, 3.5, 3.5});
  ASSERT_TRUE(found);
  std::vector<std::string> types;
  for (const LatticeCandidate& c : found->candidates) types.emplace_back(symbolOf(c.type));
  EXPECT_EQ(types, (std::vector<std::string>{"cF", "tI", "hR", "oI", "oF", "mC", "aP"}));
  const double deviations[] = {2.23625, 2.23625, 1.47382, 1.18660, 2.23625, 0.85962, 0};
  for (size_t i = 0; i < found->candidates.size(); ++i) {
    EXPECT_NEAR(found->candidates[i].deviation, deviations[i], 1e-5) << types[i];
    EXPECT_TRUE(found->candidates[i].withinErrors) << types[i];
  }
  EXPECT_EQ(found->type, BravaisType::cF);
  expectCell(found->symmetrised, {12.100276, 12.100276, 12.100276, 90, 90, 90}, 1e-6, 0);

  const auto tight = bravaisLatticeOf(cell, Centring::F, {0.1, 0.1, 0.1, 1, 1, 1});
  ASSERT_TRUE(tight);
  EXPECT_EQ(symbolOf(tight->type), "mC");
  for (const LatticeCandidate& c : tight->candidates)
    EXPECT_EQ(c.withinErrors, c.type == BravaisType::mC || c.type == BravaisType::aP) << symbolOf(c.type);
  expectConsistent(cell, *tight, {0.1, 0.1, 0.1, 1, 1, 1});
}

}  // namespace
