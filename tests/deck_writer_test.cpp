// The deck writer and the deck of a cell: what the writer writes reads back
// through the deck reader to the same stored floats, without an input
// note; the index limits it chooses miss no reflection above the d
// threshold; the centrings the deck cannot express are recast.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cellan/analyse.hpp"
#include "cellan/cell_input.hpp"
#include "cellan/deck.hpp"
#include "cellan/deck_writer.hpp"
#include "cellan/files.hpp"

using namespace cellan;

namespace {

struct ReadBack {
  DeckHead head;
  DeckTail tail;
  std::vector<std::string> lines;
};

ReadBack readBack(const std::string& deckText) {
  DeckFile deck;
  ReportFile report;
  std::string reportBytes;
  deck.connect("written.deck", std::make_unique<DeckBytes>(deckText));
  report.connect("written.report", std::make_unique<ReportBytes>(reportBytes));
  ReadBack r;
  r.head = readInputDeck(deck, report);
  if (r.head.plausible) r.tail = readCentringAndMatrix(deck, true);
  r.lines = deck.lines();
  return r;
}

void expectSameBits(float written, float read, const char* what) {
  EXPECT_EQ(std::bit_cast<std::uint32_t>(written), std::bit_cast<std::uint32_t>(read))
      << what << ": " << written << " read back as " << read;
}

DeckHead headOf(UnitCell cell, CellErrors errors, ListingLimits listing, RunOptions options = {0, 0, 0, 0, 0, 1}) {
  DeckHead head;
  head.title.fill(' ');
  const std::string title = "A WRITTEN DECK";
  std::copy(title.begin(), title.end(), head.title.begin());
  head.options = options;
  head.cell = cell;
  head.errors = errors;
  head.listing = listing;
  head.plausible = checkCellPlausible(cell);
  return head;
}

// Values of every shape the fields meet: short decimals, floats without a
// short decimal, tiny errors that need an exponent, large axes, negative
// matrix entries, index limits of three digits.
TEST(DeckWriter, ReadsBackToTheSameFloats) {
  const float third = 1.0f / 3.0f;
  struct Case {
    DeckHead head;
    DeckTail tail;
  };
  DeckTail identity;
  identity.centring = 1;
  identity.userMatrix.m = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  DeckTail hexagonalBack;
  hexagonalBack.centring = 1;
  hexagonalBack.userMatrix.m = {{{1, -1, 0}, {0, 1, -1}, {1, 1, 1}}};
  const Case cases[] = {
      {headOf({5.4307f, 5.4307f, 5.4307f, 90, 90, 90}, {0.0002f, 0.0002f, 0.0002f, 0.01f, 0.01f, 0.01f},
              {3, 3, 3, 0.770299f, 1.540598f, 0.01f}),
       identity},
      {headOf({1 + third, 7.123456789f, 123456.7f, 60 + third, 109.47122f, 170},
              {1e-7f, 3.25e-6f, 12345.678f, 2e-12f, 1.2345e-9f, 0},
              {999, -99, 0, 1.25e-5f, 0.70930f, 0.0001f}, {1, 2, 3, 4, 5, 9}),
       hexagonalBack},
      {headOf({0.5f, 3, 4, 175, 5, 90}, {0.001f, 0.001f, 0.001f, 0.1f, 0.1f, 0.1f}, {2, 2, 2, 2, 1.5406f, 0.01f}),
       DeckTail{4, identity.userMatrix}},
  };
  for (const Case& c : cases) {
    const std::string text = writeDeck(c.head, c.tail);
    ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 23) << text;
    const ReadBack r = readBack(text);
    const DeckHead& h = r.head;
    EXPECT_EQ(h.title, c.head.title);
    EXPECT_EQ(h.options.skipReflectionList, c.head.options.skipReflectionList);
    EXPECT_EQ(h.options.skipUserMatrix, c.head.options.skipUserMatrix);
    EXPECT_EQ(h.options.skipMatrixTest, c.head.options.skipMatrixTest);
    EXPECT_EQ(h.options.skipNiggli, c.head.options.skipNiggli);
    EXPECT_EQ(h.options.skipBuergerTest, c.head.options.skipBuergerTest);
    EXPECT_EQ(h.options.matrixRange, c.head.options.matrixRange);
    const float* w = &c.head.cell.a;
    const float* g = &h.cell.a;
    for (int i = 0; i < 6; ++i) expectSameBits(w[i], g[i], "a cell parameter");
    w = &c.head.errors.a;
    g = &h.errors.a;
    for (int i = 0; i < 6; ++i) expectSameBits(w[i], g[i], "an error");
    EXPECT_EQ(h.plausible, c.head.plausible);
    if (h.plausible) {
      EXPECT_EQ(h.listing.hMax, c.head.listing.hMax);
      EXPECT_EQ(h.listing.kMax, c.head.listing.kMax);
      EXPECT_EQ(h.listing.lMax, c.head.listing.lMax);
      expectSameBits(c.head.listing.dMin, h.listing.dMin, "the d threshold");
      expectSameBits(c.head.listing.wavelength, h.listing.wavelength, "the wavelength");
      expectSameBits(c.head.listing.thetaError, h.listing.thetaError, "the theta error");
      EXPECT_EQ(r.tail.centring, c.tail.centring);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) expectSameBits(c.tail.userMatrix.m[i][j], r.tail.userMatrix.m[i][j], "a matrix entry");
      // Nothing in it reads as a slip of the hand.
      EXPECT_TRUE(deckInputNotes(r.lines, h).empty()) << text;
    }
  }
}

// Every gallery deck, read and written again, runs to its own report byte
// for byte: the writer's deck says what the typed one says.
TEST(DeckWriter, GalleryDecksRewrittenGiveTheirReports) {
  int decks = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(CELLAN_SOURCE_DIR) + "/examples")) {
    if (entry.path().extension() != ".deck") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string typed = bytes.str();
    DeckFile deck;
    ReportFile report;
    std::string reportBytes;
    deck.connect("typed.deck", std::make_unique<DeckBytes>(typed));
    report.connect("typed.report", std::make_unique<ReportBytes>(reportBytes));
    const DeckHead head = readInputDeck(deck, report);
    const DeckTail tail = head.plausible ? readCentringAndMatrix(deck, head.options.skipUserMatrix == 0) : DeckTail{};
    RunInput original, rewritten;
    original.deck = typed;
    rewritten.deck = writeDeck(head, tail);
    for (RunInput* input : {&original, &rewritten}) {
      input->deckName = "deck";
      input->reportName = "report";
    }
    const RunResult a = analyse(original), b = analyse(rewritten);
    EXPECT_EQ(a.exitStatus, b.exitStatus) << entry.path();
    EXPECT_EQ(a.report, b.report) << entry.path() << "\n" << rewritten.deck;
    ++decks;
  }
  EXPECT_GT(decks, 0) << "the gallery was not found";
}

TEST(DeckWriter, ValueTooLongForItsFieldIsRefused) {
  DeckHead head = headOf({5, 5, 5, 90, 90, 90}, {1.2345678e-30f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f}, {1, 1, 1, 1, 1.5f, 0.01f});
  EXPECT_THROW(writeDeck(head, DeckTail{1, {}}), DeckFieldOverflow);
  head = headOf({5, 5, 5, 90, 90, 90}, {0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f}, {1000, 1, 1, 1, 1.5f, 0.01f});
  EXPECT_THROW(writeDeck(head, DeckTail{1, {}}), DeckFieldOverflow);
}

CellSource cellOf(const std::string& text, CentringLetter centring = CentringLetter::P) {
  CellSource s = readCellText(text, "--cell");
  s.centring = centring;
  return s;
}

// Numbers as written: the value, one unit of the last digit, and the
// uncertainty on that scale.
TEST(WrittenNumbers, ValuePrecisionAndUncertainty) {
  struct Case {
    const char* text;
    bool valid;
    float value, precision, uncertainty;  // uncertainty < 0: none
  };
  const Case cases[] = {
      {"5.4307(2)", true, 5.4307f, 0.0001f, 0.0002f}, {"5.4307", true, 5.4307f, 0.0001f, -1},
      {"90", true, 90, 1, -1},                         {"90.", true, 90, 1, -1},
      {"120.00(12)", true, 120, 0.01f, 0.12f},         {".5", true, 0.5f, 0.1f, -1},
      {"-1.5e2(3)", true, -150, 10, 30},               {"1.25E-1", true, 0.125f, 0.001f, -1},
      {"5.43(", false, 0, 0, 0},                        {"5.43()", false, 0, 0, 0},
      {"5,43", false, 0, 0, 0},                         {"?", false, 0, 0, 0},
      {".", false, 0, 0, 0},                            {"", false, 0, 0, 0},
      {"1e", false, 0, 0, 0},                           {"5.4.3", false, 0, 0, 0},
      {"1e99999", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const std::optional<WrittenNumber> n = readWrittenNumber(c.text);
    ASSERT_EQ(n.has_value(), c.valid) << c.text;
    if (!n) continue;
    EXPECT_EQ(n->value, c.value) << c.text;
    EXPECT_EQ(n->precision, c.precision) << c.text;
    EXPECT_EQ(n->uncertainty.has_value(), c.uncertainty >= 0) << c.text;
    if (n->uncertainty) {
      EXPECT_EQ(*n->uncertainty, c.uncertainty) << c.text;
    }
  }
}

// A number's value and precision are the floats strtof gives for its text,
// which the deck reader gives too: the short decimals that take the exact
// shortcut (a mantissa to 2^24, a power of ten to 10^10), those just past
// its bounds, and every other shape, on awkward values and a sweep of
// mantissas and scales.
TEST(WrittenNumbers, ValuesAreTheNearestFloats) {
  auto same = [](const std::string& text) {
    const std::optional<WrittenNumber> n = readWrittenNumber(text);
    const float expected = std::strtof(text.c_str(), nullptr);
    ASSERT_EQ(n.has_value(), std::isfinite(expected)) << text << ": a value too large is no number";
    if (!n) return;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(n->value), std::bit_cast<std::uint32_t>(expected)) << text;
  };
  const char* awkward[] = {
      "0", "-0", "+0", "-0.0", "0.0000000001", "16777216", "16777217", "16777218", "16777219", "-16777217",
      "1677721.7", "1.6777217", "8388608.5", "8388609.5", "4194304.25", "0.1", "0.2", "0.3", "0.7", "0.07",
      "0.007", "9999999999", "99999999.99", "3.4028235e38", "3.4028236e38", "1.17549435e-38", "1.4e-45",
      "7e-46", "1e-45", "1e-50", "2.5e-10", "1e10", "1e11", "1.0000001", "2.00000005",
      "3.000000000000000001", "90.0000000001", "123456789012345678901234567890", "0.000000000000000000001",
      "1.00000000000000000000000000000000001", "5.4307e0", "54307e-4", "0.54307e1", "-1.5e2", ".5", "5.",
      "12.3906", "89.9957", "72.9301", "1e-0010", "1e+0010", "1e38", "1e39", "16777216e-10", "16777216e10", "16777217e-10"};
  for (const char* text : awkward) same(text);
  // The mantissa m times 10^scale: all the small ones, those about 2^24,
  // and a spread up to 2^25; the scales reach past the shortcut's.
  std::vector<std::uint64_t> mantissas;
  for (std::uint64_t m = 0; m < 10000; ++m) mantissas.push_back(m);
  for (std::uint64_t m = (1u << 24) - 2000; m <= (1u << 24) + 2000; ++m) mantissas.push_back(m);
  std::uint64_t state = 20261226;
  for (int i = 0; i < 10000; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    mantissas.push_back((state >> 33) % (1u << 25));
  }
  for (const std::uint64_t m : mantissas)
    for (int scale = -12; scale <= 12; ++scale) same(std::to_string(m) + "e" + std::to_string(scale));
  // One unit of the last digit, for every scale of a finite number, and
  // the uncertainty in parentheses on that scale.
  for (int scale = -60; scale <= 38; ++scale) {
    const std::string text = "1e" + std::to_string(scale);
    const std::optional<WrittenNumber> n = readWrittenNumber(text);
    ASSERT_TRUE(n.has_value()) << text;
    const float expected = std::strtof(text.c_str(), nullptr);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(n->precision), std::bit_cast<std::uint32_t>(expected)) << text;
    for (const char* digits : {"1", "7", "12", "16777216", "16777217", "123456789", "999999999"}) {
      const std::optional<WrittenNumber> u = readWrittenNumber(text + "(" + digits + ")");
      ASSERT_TRUE(u.has_value() && u->uncertainty.has_value()) << text << "(" << digits << ")";
      const float uncertainty = std::strtof((digits + ("e" + std::to_string(scale))).c_str(), nullptr);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(*u->uncertainty), std::bit_cast<std::uint32_t>(uncertainty))
          << text << "(" << digits << ")";
    }
  }
}

// The index limits list every reflection with d above the threshold: a
// search in double precision over a box twice as large finds none outside
// them, on cells from cubic to strongly oblique.
TEST(CellDeck, IndexLimitsMissNoReflectionAboveTheThreshold) {
  const char* cells[] = {"5.4307 5.4307 5.4307 90 90 90", "4.9134 4.9134 5.4052 90 90 120",
                         "3 4 5 30 40 50",   "10 3 7 150 20 160", "2.5 2.5 14 88 92 175", "7 7 7 20 20 20"};
  for (const char* text : cells) {
    for (float dMin : {0.77f, 1.0f, 2.5f}) {
      CellSource s = cellOf(text);
      s.dMin = dMin;
      const BuiltDeck built = buildDeck(s);
      const ListingLimits& l = built.head.listing;
      const UnitCell& c = built.head.cell;
      // The reciprocal metric from the direct one, G* = G^-1.
      const double rad = M_PI / 180;
      const double ca = std::cos(c.alpha * rad), cb = std::cos(c.beta * rad), cg = std::cos(c.gamma * rad);
      const double G[3][3] = {{double(c.a) * c.a, double(c.a) * c.b * cg, double(c.a) * c.c * cb},
                              {double(c.a) * c.b * cg, double(c.b) * c.b, double(c.b) * c.c * ca},
                              {double(c.a) * c.c * cb, double(c.b) * c.c * ca, double(c.c) * c.c}};
      const double det = G[0][0] * (G[1][1] * G[2][2] - G[1][2] * G[2][1]) -
                         G[0][1] * (G[1][0] * G[2][2] - G[1][2] * G[2][0]) +
                         G[0][2] * (G[1][0] * G[2][1] - G[1][1] * G[2][0]);
      double R[3][3];
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
          R[i][j] = (G[i1][j1] * G[i2][j2] - G[i1][j2] * G[i2][j1]) / det;
        }
      const int H = 2 * l.hMax + 2, K = 2 * l.kMax + 2, L = 2 * l.lMax + 2;
      int outside = 0;
      for (int h = -H; h <= H; ++h)
        for (int k = -K; k <= K; ++k)
          for (int m = -L; m <= L; ++m) {
            const double v[3] = {double(h), double(k), double(m)};
            double q = 0;
            for (int i = 0; i < 3; ++i)
              for (int j = 0; j < 3; ++j) q += v[i] * R[i][j] * v[j];
            if (q > 0 && 1 / std::sqrt(q) > dMin && (std::abs(h) > l.hMax || std::abs(k) > l.kMax || std::abs(m) > l.lMax))
              ++outside;
          }
      EXPECT_EQ(outside, 0) << text << " dMin " << dMin << " limits " << l.hMax << " " << l.kMax << " " << l.lMax;
    }
  }
}

// A and B become C on cyclically permuted axes; R on hexagonal axes its
// primitive rhombohedral cell; R on rhombohedral axes stays as it is. The
// user matrix takes the deck's cell back to the cell given.
TEST(CellDeck, CentringsTheDeckCannotExpress) {
  struct Case {
    const char* cell;
    CentringLetter centring;
    std::int32_t code;
    UnitCell deckCell;
    Matrix3 back;
  };
  const Matrix3 identity{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
  const Case cases[] = {
      {"3 4 5 90 100 90", CentringLetter::A, 2, {4, 5, 3, 100, 90, 90}, {{{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}}}},
      {"3 4 5 95 90 90", CentringLetter::B, 2, {5, 3, 4, 90, 95, 90}, {{{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}}}},
      {"3 4 5 90 90 90", CentringLetter::I, 3, {3, 4, 5, 90, 90, 90}, identity},
      // Corundum on hexagonal axes: a_R = sqrt(3a^2 + c^2)/3 = 5.1284,
      // alpha_R = 55.28 degrees.
      {"4.7589 4.7589 12.991 90 90 120", CentringLetter::R, 1, {5.12833f, 5.12833f, 5.12833f, 55.2845f, 55.2845f, 55.2845f},
       {{{{1, -1, 0}, {0, 1, -1}, {1, 1, 1}}}}},
      {"4.7589 4.7589 12.991 90 90 120", CentringLetter::RReverse, 1,
       {5.12833f, 5.12833f, 5.12833f, 55.2845f, 55.2845f, 55.2845f}, {{{{-1, 1, 0}, {0, -1, 1}, {1, 1, 1}}}}},
      {"5.128 5.128 5.128 55.28 55.28 55.28", CentringLetter::R, 1, {5.128f, 5.128f, 5.128f, 55.28f, 55.28f, 55.28f}, identity},
  };
  for (const Case& c : cases) {
    const BuiltDeck built = buildDeck(cellOf(c.cell, c.centring));
    EXPECT_EQ(built.tail.centring, c.code) << c.cell;
    const float* got = &built.head.cell.a;
    const float* want = &c.deckCell.a;
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], want[i], 2e-4 * want[i]) << c.cell << " parameter " << i;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_EQ(built.tail.userMatrix.m[i][j], c.back.m[i][j]) << c.cell;
    EXPECT_EQ(built.notes.size() > 1, c.centring != CentringLetter::P && c.centring != CentringLetter::I && c.centring != CentringLetter::C)
        << c.cell;
    // The user matrix takes the deck's cell back to the one given: the
    // report's transformed cell is it.
    RunInput input;
    input.deck = built.deck;
    input.deckName = "cell.deck";
    input.reportName = "cell.report";
    const RunResult run = analyse(input);
    ASSERT_EQ(run.exitStatus, 0) << run.diagnostic;
    const size_t at = run.report.find("CALCULATED UNIT CELL PARAMETERS");
    ASSERT_NE(at, std::string::npos);
    std::istringstream rows(run.report.substr(run.report.find('\n', at) + 1));
    const CellSource given = cellOf(c.cell);
    for (int i = 0; i < 6; ++i) {
      float value = 0;
      rows >> value;
      EXPECT_NEAR(value, given.cell[i].value, 2e-4 * given.cell[i].value) << c.cell << " parameter " << i;
    }
  }
  EXPECT_THROW(buildDeck(cellOf("4.0 5.0 12.0 90.0 90.0 120.0", CentringLetter::R)), CellInputError);
}

// Hermann-Mauguin symbols in the spellings CIFs use.
TEST(HermannMauguin, LatticeLetter) {
  struct Case {
    const char* symbol;
    std::optional<CentringLetter> letter;
  };
  const Case cases[] = {
      {"P 21/c", CentringLetter::P},     {"P2_1/c", CentringLetter::P},   {"P_21/c", CentringLetter::P},   {"'P 1'", CentringLetter::P},
      {"A m m 2", CentringLetter::A},    {"Amm2", CentringLetter::A},     {"B 1 1 2", CentringLetter::B},  {"C 2/c", CentringLetter::C},
      {"C_2/c", CentringLetter::C},      {" I 41/a m d", CentringLetter::I}, {"I4_1/amd", CentringLetter::I}, {"F d -3 m", CentringLetter::F},
      {"F_d_-3_m", CentringLetter::F},   {"Fm-3m", CentringLetter::F},    {"R -3 c :H", CentringLetter::R}, {"R-3c:H", CentringLetter::R},
      {"R 3 2 :R", CentringLetter::R},   {"R32", CentringLetter::R},      {"\"R -3 m\"", CentringLetter::R}, {"", std::nullopt},
      {"?", std::nullopt},         {"Q 1", std::nullopt},     {"-1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(centringOfHermannMauguin(c.symbol), c.letter) << c.symbol;
}

}  // namespace
