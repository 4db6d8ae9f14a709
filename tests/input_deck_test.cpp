// The deck reader: echo records, values prepared for later phases, the
// plausibility test, which lines a deck must hold, and diagnostics that
// name the line, columns, element and text of a bad field.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "cellan/run.hpp"
#include "support/deck_builder.hpp"
#include "support/phase_run.hpp"
#include "support/run_helpers.hpp"

using namespace cellan::testing;
using cellan::UnitCell;

namespace {

// The face-centred cubic example deck: every phase on, range 1.
DeckSpec exampleDeck() {
  DeckSpec d;
  d.title = "SILICON, FACE-CENTRED CUBIC";
  d.withSwitches("000001");
  d.withCell("5.430700", "5.430700", "5.430700", "90.000000", "90.000000", "90.000000");
  d.lengthErrors = {"0.001000", "0.001000", "0.001000"};
  d.angleErrors = {"0.050000", "0.050000", "0.050000"};
  d.limits = {"3", "3", "3"};
  d.dMin = "1.000000";
  d.wavelength = "1.540598";
  d.thetaError = "0.0100";
  d.centring = "4";
  return d;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    out.push_back(text.substr(start, end - start + 1));
    start = end + 1;
  }
  return out;
}

std::string firstLines(const std::string& deck, size_t count) {
  std::string out;
  const auto all = lines(deck);
  for (size_t i = 0; i < count && i < all.size(); ++i) out += all[i];
  return out;
}

// The reason line of a failure diagnostic.
std::string reasonLine(const std::string& diagnostics) {
  const size_t at = diagnostics.find("\n- ");
  if (at == std::string::npos) return "";
  const size_t end = diagnostics.find('\n', at + 3);
  return diagnostics.substr(at + 3, end - at - 3);
}

TEST(InputDeck, ExampleDeckEchoAndPreparedValues) {
  PhaseRun p(exampleDeck());
  ASSERT_TRUE(cellan::readInputDeck(p.run));
  const std::vector<std::string> expected = {
      " SILICON, FACE-CENTRED CUBIC" + std::string(53, ' '),
      " X-RAY WAVELENGTH: 1.540598",
      " H MAXIMUM  3     K MAXIMUM  3      L MAXIMUM  3",
      " ONLY THE D VALUES GREATER THAN   1.00000 WILL BE PRINTED",
      " EXPERIMENTAL ERROR ON THETA:  .0100",
  };
  EXPECT_EQ(p.records(), expected);
  EXPECT_EQ(p.run.deck.linesRead(), 15);

  const cellan::RunState& s = p.state;
  EXPECT_EQ(s.thetaError, 0.02f);  // twice the deck value, from now on
  EXPECT_EQ(s.wavelength, 1.540598f);
  EXPECT_EQ(s.dMin, 1.0f);
  EXPECT_EQ(s.hMax, 3);
  EXPECT_EQ(s.cell.a, 5.4307f);
  EXPECT_EQ(s.cell.gamma, 90.0f);
  EXPECT_EQ(s.cellErrors.b, 0.001f);
  EXPECT_EQ(s.cellErrors.alpha, 0.05f);
  EXPECT_EQ(s.toleranceErrors.a, s.cellErrors.a);
  EXPECT_EQ(s.toleranceErrors.gamma, s.cellErrors.gamma);
  for (float sum : s.meanCellSums) EXPECT_EQ(sum, 0.0f);
  EXPECT_EQ(s.cellAnglesDeg[0], 0.0f);  // set by the cell metric, not here

  cellan::computeCellMetric(p.run);
  cellan::readCentringAndMatrix(p.run);
  EXPECT_EQ(s.centring, 4);
  EXPECT_EQ(s.transformMatrix.m[1][1], 1.0f);
  EXPECT_EQ(p.run.deck.linesRead(), 23);
}

TEST(InputDeck, CheckCellPlausibleBoundaries) {
  const UnitCell ok{5, 5, 5, 90, 90, 90};
  auto with = [&](auto change) {
    UnitCell c = ok;
    change(c);
    return cellan::checkCellPlausible(c);
  };
  const float below1 = std::nextafter(1.0f, 0.0f);
  const float above170 = std::nextafter(170.0f, 200.0f);
  const float below10 = std::nextafter(10.0f, 0.0f);
  EXPECT_TRUE(cellan::checkCellPlausible(ok));
  EXPECT_TRUE(with([](UnitCell& c) { c.a = c.b = c.c = 1.0f; }));
  EXPECT_TRUE(with([](UnitCell& c) { c.alpha = 10.0f, c.beta = 10.0f, c.gamma = 170.0f; }));  // no angle sum test
  EXPECT_TRUE(with([](UnitCell& c) { c.a = 1e30f; }));
  EXPECT_FALSE(with([&](UnitCell& c) { c.a = below1; }));
  EXPECT_FALSE(with([&](UnitCell& c) { c.b = below1; }));
  EXPECT_FALSE(with([&](UnitCell& c) { c.c = below1; }));
  EXPECT_FALSE(with([&](UnitCell& c) { c.alpha = above170; }));
  EXPECT_FALSE(with([&](UnitCell& c) { c.beta = above170; }));
  EXPECT_FALSE(with([&](UnitCell& c) { c.gamma = above170; }));
  EXPECT_FALSE(with([&](UnitCell& c) { c.alpha = below10; }));
  EXPECT_FALSE(with([&](UnitCell& c) { c.beta = below10; }));
  EXPECT_FALSE(with([&](UnitCell& c) { c.gamma = below10; }));
  EXPECT_FALSE(with([](UnitCell& c) { c.a = -5.0f; }));
  EXPECT_FALSE(with([](UnitCell& c) { c.gamma = 0.0f; }));
}

// The plausibility test on cells as the deck gives them: a rejected cell
// leaves the title and the two rejection records, and the reader stops
// after line 12.
TEST(InputDeck, PlausibilityOfDeckCellsAsTable) {
  struct Case {
    const char* what;
    std::array<std::string, 6> cell;  // a, b, c, alpha, beta, gamma as in the deck
    bool accepted;
  };
  const std::string l = "5.000000", n = "90.000000";
  const Case cases[] = {
      {"a = 1.0", {"1.000000", l, l, n, n, n}, true},
      {"a = 0.999999", {"0.999999", l, l, n, n, n}, false},
      {"b = 0.999999", {l, "0.999999", l, n, n, n}, false},
      {"c = 0.999999", {l, l, "0.999999", n, n, n}, false},
      {"gamma = 170.0", {l, l, l, n, n, "170.000000"}, true},
      {"gamma = 10.0", {l, l, l, n, n, "10.000000"}, true},
      {"gamma = 170.000015", {l, l, l, n, n, "170.000015"}, false},
      {"gamma = 9.999999", {l, l, l, n, n, "9.999999"}, false},
      {"alpha = 170.000015", {l, l, l, "170.000015", n, n}, false},
      {"beta = 9.999999", {l, l, l, n, "9.999999", n}, false},
      {"a given as the digit 5: 0.000005", {"5", l, l, n, n, n}, false},
      {"angles without points: 90 is 0.000090", {l, l, l, "90", "90", "90"}, false},
      {"a blank axis is 0", {"", l, l, n, n, n}, false},
      {"exponent form", {"5.0E0", "0.5E1", "50.D-1", n, n, n}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeckSpec spec;
    spec.withCell(c.cell[0], c.cell[1], c.cell[2], c.cell[3], c.cell[4], c.cell[5]);
    PhaseRun p(spec);
    EXPECT_EQ(cellan::readInputDeck(p.run), c.accepted);
    const auto records = p.records();
    if (c.accepted) {
      EXPECT_EQ(records.size(), 5u);
      EXPECT_EQ(p.run.deck.linesRead(), 15);
    } else {
      EXPECT_EQ(records, (std::vector<std::string>{" TEST DECK" + std::string(71, ' '),
                                                   " THE UNIT CELL PARAMETERS ARE IRRELEVANT ",
                                                   " NO NEED TO GO ON !!!!! "}));
      EXPECT_EQ(p.run.deck.linesRead(), 12);
    }
  }
  DeckSpec digits;
  digits.lengths[0] = "5";
  PhaseRun p(digits);
  cellan::readInputDeck(p.run);
  EXPECT_EQ(p.state.cell.a, 5e-6f);
}

// Which lines the deck must hold: 15 for the head of an accepted cell, 18
// without the user matrix, 23 with it. The diagnostic says which line was
// expected and what it holds; the report keeps what was written.
TEST(InputDeck, DecksThatEndEarly) {
  struct Case {
    const char* switches;
    size_t lineCount;
    const char* reason;
    const char* lastRecord;  // of the report kept
  };
  const Case cases[] = {
      {"111111", 12,
       "end of file: the deck has 12 lines, but line 13 (the index limits in columns 11-13, 24-26, 37-39 and the d "
       "threshold in columns 50-59) must be read",
       " TEST DECK"},
      {"111111", 15, "end of file: the deck has 15 lines, but line 16 (the centring code in column 70) must be read",
       nullptr},
      {"101111", 18,
       "end of file: the deck has 18 lines, but line 19 (a free line before the user matrix) must be read", nullptr},
      {"101111", 22,
       "end of file: the deck has 22 lines, but line 23 (row 3 of the user matrix in columns 16-20, 36-40, 56-60) "
       "must be read",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.switches) + ", " + std::to_string(c.lineCount) + " lines");
    const std::string deck = deckText(DeckSpec{}.withSwitches(c.switches));
    const RunResult r = runDeck(firstLines(deck, c.lineCount));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(reasonLine(r.diagnostics), c.reason) << r.diagnostics;
    const auto records = reportRecords(r.report);
    ASSERT_FALSE(records.empty());
    if (c.lastRecord) {
      EXPECT_EQ(records.size(), 1u);
    } else {
      // A failure after line 15 keeps the whole cell metric section.
      const auto complete = reportRecords(runDeck(deckText(DeckSpec{})).report);
      EXPECT_EQ(records, complete);
    }
  }
}

// Lines after the last one read are never looked at: with switch 2 not 0 an
// 18-line deck is complete, and so is one whose later lines hold anything;
// a rejected cell needs 12 lines.
TEST(InputDeck, LinesAfterTheLastOneReadAreIgnored) {
  const std::string deck = deckText(DeckSpec{});
  const RunResult whole = runDeck(deck);
  ASSERT_EQ(whole.status, 0) << whole.diagnostics;
  const RunResult eighteen = runDeck(firstLines(deck, 18));
  EXPECT_EQ(eighteen.status, 0) << eighteen.diagnostics;
  EXPECT_EQ(eighteen.report, whole.report);
  const RunResult junk = runDeck(firstLines(deck, 18) + "ROW 1  x.yz  junk\nnot a matrix\n1,2,3\n\n\n\n\n");
  EXPECT_EQ(junk.status, 0) << junk.diagnostics;
  EXPECT_EQ(junk.report, whole.report);

  // A rejected cell: the reader stops after line 12.
  DeckSpec rejected;
  rejected.angles[0] = "9.999999";
  const RunResult full = runDeck(deckText(rejected));
  const RunResult twelve = runDeck(firstLines(deckText(rejected), 12));
  EXPECT_EQ(twelve.status, 0) << twelve.diagnostics;
  EXPECT_EQ(twelve.report, full.report);
  EXPECT_EQ(reportRecords(twelve.report).size(), 3u);
}

// Switch 5 at 0, blank included, forces switch 4 to 0 as soon as the
// switches are read.
TEST(InputDeck, BuergerSwitchForcesTheReduction) {
  struct Case {
    const char* line5;
    const char* line6;
    int skipNiggli, skipBuergerTest;
  };
  const Case cases[] = {
      {"1", " ", 0, 0}, {"8", "0", 0, 0}, {"5", "0", 0, 0}, {"1", "1", 1, 1},
      {"0", "8", 0, 8}, {" ", "1", 0, 1}, {"9", "8", 9, 8},
  };
  for (const Case& c : cases) {
    DeckSpec spec;
    spec.switches[3] = c.line5;
    spec.switches[4] = c.line6;
    PhaseRun p(spec);
    ASSERT_TRUE(cellan::readInputDeck(p.run));
    EXPECT_EQ(p.state.options.skipNiggli, c.skipNiggli) << "line 5 '" << c.line5 << "', line 6 '" << c.line6 << "'";
    EXPECT_EQ(p.state.options.skipBuergerTest, c.skipBuergerTest)
        << "line 5 '" << c.line5 << "', line 6 '" << c.line6 << "'";
  }
}

// A bad field: the reason names the line, what it holds, the columns, the
// text found and the element, and the report keeps what was written.
TEST(InputDeck, BadFieldDiagnosticsAsTable) {
  struct Case {
    const char* what;
    void (*change)(DeckSpec&);
    const char* reason;
    size_t recordsKept;
  };
  const Case cases[] = {
      {"a letter in a", [](DeckSpec& d) { d.lengths[0] = "5.4x"; },
       "line 8 (a, b, c in columns 11-20, 31-40, 51-60), columns 11-20 hold \"      5.4x\" where a number under F10.6 "
       "is expected: \"x\" is not allowed in a number (only digits, one point, a sign and an exponent with E or D)",
       1},
      {"a letter in switch 1", [](DeckSpec& d) { d.switches[0] = "x"; },
       "line 2 (switch 1, the reflection listing, in column 70), column 70 holds \"x\" where a number under I1 is "
       "expected: \"x\" is not allowed in an integer",
       1},
      {"a point in an index limit", [](DeckSpec& d) { d.limits[1] = "3.0"; },
       "line 13 (the index limits in columns 11-13, 24-26, 37-39 and the d threshold in columns 50-59), columns "
       "24-26 hold \"3.0\" where a number under I3 is expected: \".\" is not allowed in an integer",
       1},
      {"a lone sign in an angle error", [](DeckSpec& d) { d.angleErrors[2] = "-"; },
       "line 12 (the errors of alpha, beta, gamma in columns 11-20, 31-40, 51-60), columns 51-60 hold \"         -\" "
       "where a number under F10.6 is expected: a number needs at least one digit",
       1},
      {"the letter O in the wavelength", [](DeckSpec& d) { d.wavelength = "1.54O598"; },
       "line 14 (the wavelength in columns 61-68), columns 61-68 hold \"1.54O598\" where a number under F8.6 is "
       "expected: \"O\" is not allowed in a number (only digits, one point, a sign and an exponent with E or D)",
       1},
      {"two points in the theta error", [](DeckSpec& d) { d.thetaError = "0.01.0"; },
       "line 15 (the error on theta in columns 61-66), columns 61-66 hold \"0.01.0\" where a number under F6.4 is "
       "expected: a second decimal point",
       4},
      {"an exponent without digits in d", [](DeckSpec& d) { d.dMin = "1.0E+"; },
       "line 13 (the index limits in columns 11-13, 24-26, 37-39 and the d threshold in columns 50-59), columns "
       "50-59 hold \"     1.0E+\" where a number under F10.6 is expected: the exponent after \"E\" is not an "
       "optionally signed integer",
       1},
      {"the centring as a letter", [](DeckSpec& d) { d.centring = "F"; },
       "line 16 (the centring code in column 70), column 70 holds \"F\" where a number under I1 is expected: \"F\" is "
       "not allowed in an integer",
       19},
      {"a tab and a letter in the matrix", [](DeckSpec& d) { d.switches[1] = "0"; d.matrix[1][1] = "\t1.0x"; },
       "line 22 (row 2 of the user matrix in columns 16-20, 36-40, 56-60), columns 36-40 hold \"\\t1.0x\" where a "
       "number under F5.2 is expected: \"x\" is not allowed in a number (only digits, one point, a sign and an "
       "exponent with E or D)",
       19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeckSpec spec;
    c.change(spec);
    const RunResult r = runDeck(deckText(spec));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.diagnostics.find(": READ("), std::string::npos) << r.diagnostics;
    EXPECT_EQ(reasonLine(r.diagnostics), c.reason);
    EXPECT_EQ(reportRecords(r.report).size(), c.recordsKept);
  }
}

// The line ends of other systems, a DOS end-of-file byte and zero-byte
// padding give the same run as plain LF lines.
TEST(InputDeck, LineEndsAndPaddingGiveTheSameRun) {
  const std::string lf = deckText(DeckSpec{}.withSwitches("101111"));  // all 23 lines are read
  const RunResult reference = runDeck(lf);
  ASSERT_EQ(reference.status, 0) << reference.diagnostics;
  auto replaced = [&](const std::string& end) {
    std::string out;
    for (char c : lf) out += c == '\n' ? end : std::string(1, c);
    return out;
  };
  const std::string noFinalEnd = lf.substr(0, lf.size() - 1);
  struct Case {
    const char* what;
    std::string deck;
  };
  const Case cases[] = {
      {"CR LF", replaced("\r\n")},
      {"CR", replaced("\r")},
      {"CR LF and a byte 26", replaced("\r\n") + "\x1a"},
      {"no end after the last line", noFinalEnd},
      {"a byte 26 ending the last line", noFinalEnd + "\x1a"},
      {"zero bytes after the last line", lf + std::string(16, '\0')},
      {"zero bytes ending the last line", noFinalEnd + std::string(3, '\0')},
  };
  for (const Case& c : cases) {
    const RunResult r = runDeck(c.deck);
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.diagnostics;
    EXPECT_EQ(r.report, reference.report) << c.what;
  }
}

}  // namespace
