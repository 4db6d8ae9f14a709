// The deck reader: echo records, the values as read, the plausibility
// test, which lines a deck must hold, and diagnostics that name the line,
// columns, element and text of a bad field.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "cellan/deck.hpp"
#include "cellan/geometry.hpp"
#include "cellan/reflections.hpp"
#include "cellan/run.hpp"
#include "support/deck_builder.hpp"
#include "support/phase_run.hpp"
#include "support/run_helpers.hpp"

using namespace cellan;
using namespace cellan::testing;

namespace {

// The face-centred cubic example deck: every phase on, range 1.
DeckBuilder exampleDeck() {
  DeckBuilder d;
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

TEST(InputDeck, ExampleDeckEchoAndValuesAsRead) {
  PhaseRun p(exampleDeck());
  const DeckHead head = readInputDeck(p.deck, p.report);
  const std::vector<std::string> expected = {
      " SILICON, FACE-CENTRED CUBIC" + std::string(53, ' '),
      " X-RAY WAVELENGTH: 1.540598",
      " H MAXIMUM  3     K MAXIMUM  3      L MAXIMUM  3",
      " ONLY THE D VALUES GREATER THAN   1.00000 WILL BE PRINTED",
      " EXPERIMENTAL ERROR ON THETA:  .0100",
  };
  EXPECT_EQ(p.records(), expected);
  EXPECT_EQ(p.deck.linesRead(), 15);

  EXPECT_TRUE(head.plausible);
  EXPECT_EQ(std::string(head.title.data(), 27), "SILICON, FACE-CENTRED CUBIC");
  EXPECT_EQ(head.options.skipReflectionList, 0);
  EXPECT_EQ(head.options.matrixRange, 1);
  EXPECT_EQ(head.cell.a, 5.4307f);
  EXPECT_EQ(head.cell.gamma, 90.0f);  // degrees, as typed
  EXPECT_EQ(head.errors.b, 0.001f);
  EXPECT_EQ(head.errors.alpha, 0.05f);
  EXPECT_EQ(head.listing.hMax, 3);
  EXPECT_EQ(head.listing.dMin, 1.0f);
  EXPECT_EQ(head.listing.wavelength, 1.540598f);
  EXPECT_EQ(head.listing.thetaError, 0.01f);  // as typed; the listing's window is twice it
  EXPECT_EQ(thetaWindow(head.listing.thetaError), 0.02f);

  computeCellMetric(p.report, head.cell, head.errors);
  const DeckTail tail = readCentringAndMatrix(p.deck, head.options.skipUserMatrix == 0);
  EXPECT_EQ(tail.centring, 4);
  const Matrix3 identity{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
  EXPECT_EQ(tail.userMatrix.m, identity.m);
  EXPECT_EQ(p.deck.linesRead(), 23);
}

// The plausibility test on cells as the deck gives them, and on the values
// read from them: a rejected cell leaves the title and the two rejection
// records, and the reader stops after line 12.
TEST(InputDeck, PlausibilityOfDeckCellsAsTable) {
  struct Case {
    const char* what;
    std::array<std::string, 6> cell;  // a, b, c, alpha, beta, gamma as in the deck
    UnitCell read;                    // the values they stand for
    bool accepted;
  };
  const std::string l = "5.000000", n = "90.000000";
  const float above170 = std::nextafter(170.0f, 200.0f), below10 = std::nextafter(10.0f, 0.0f),
              below1 = 0.999999f;
  const Case cases[] = {
      {"the cubic default", {l, l, l, n, n, n}, {5, 5, 5, 90, 90, 90}, true},
      {"a = 1.0", {"1.000000", l, l, n, n, n}, {1, 5, 5, 90, 90, 90}, true},
      {"a = b = c = 1.0", {"1.000000", "1.000000", "1.000000", n, n, n}, {1, 1, 1, 90, 90, 90}, true},
      {"a huge axis", {"1.0E30", l, l, n, n, n}, {1e30f, 5, 5, 90, 90, 90}, true},
      {"a = 0.999999", {"0.999999", l, l, n, n, n}, {below1, 5, 5, 90, 90, 90}, false},
      {"b = 0.999999", {l, "0.999999", l, n, n, n}, {5, below1, 5, 90, 90, 90}, false},
      {"c = 0.999999", {l, l, "0.999999", n, n, n}, {5, 5, below1, 90, 90, 90}, false},
      {"a below zero", {"-5.000000", l, l, n, n, n}, {-5, 5, 5, 90, 90, 90}, false},
      {"gamma = 170.0", {l, l, l, n, n, "170.000000"}, {5, 5, 5, 90, 90, 170}, true},
      {"gamma = 10.0", {l, l, l, n, n, "10.000000"}, {5, 5, 5, 90, 90, 10}, true},
      {"angles 10, 10, 170: no test of their sum",
       {l, l, l, "10.000000", "10.000000", "170.000000"},
       {5, 5, 5, 10, 10, 170},
       true},
      {"alpha one float above 170", {l, l, l, "170.000015", n, n}, {5, 5, 5, above170, 90, 90}, false},
      {"beta one float above 170", {l, l, l, n, "170.000015", n}, {5, 5, 5, 90, above170, 90}, false},
      {"gamma one float above 170", {l, l, l, n, n, "170.000015"}, {5, 5, 5, 90, 90, above170}, false},
      {"alpha one float below 10", {l, l, l, "9.999999", n, n}, {5, 5, 5, below10, 90, 90}, false},
      {"beta one float below 10", {l, l, l, n, "9.999999", n}, {5, 5, 5, 90, below10, 90}, false},
      {"gamma one float below 10", {l, l, l, n, n, "9.999999"}, {5, 5, 5, 90, 90, below10}, false},
      {"gamma = 0", {l, l, l, n, n, "0.000000"}, {5, 5, 5, 90, 90, 0}, false},
      {"a given as the digit 5: 0.000005", {"5", l, l, n, n, n}, {5e-6f, 5, 5, 90, 90, 90}, false},
      {"angles without points: 90 is 0.000090", {l, l, l, "90", "90", "90"}, {5, 5, 5, 9e-5f, 9e-5f, 9e-5f}, false},
      {"a blank axis is 0", {"", l, l, n, n, n}, {0, 5, 5, 90, 90, 90}, false},
      {"exponent form", {"5.0E0", "0.5E1", "50.D-1", n, n, n}, {5, 5, 5, 90, 90, 90}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeckBuilder builder;
    builder.withCell(c.cell[0], c.cell[1], c.cell[2], c.cell[3], c.cell[4], c.cell[5]);
    PhaseRun p(builder);
    const DeckHead head = readInputDeck(p.deck, p.report);
    const UnitCell& r = head.cell;
    EXPECT_TRUE(r.a == c.read.a && r.b == c.read.b && r.c == c.read.c && r.alpha == c.read.alpha &&
                r.beta == c.read.beta && r.gamma == c.read.gamma)
        << r.a << " " << r.b << " " << r.c << " " << r.alpha << " " << r.beta << " " << r.gamma;
    EXPECT_EQ(checkCellPlausible(c.read), c.accepted);
    EXPECT_EQ(head.plausible, c.accepted);
    const auto records = p.records();
    if (c.accepted) {
      EXPECT_EQ(records.size(), 5u);
      EXPECT_EQ(p.deck.linesRead(), 15);
    } else {
      EXPECT_EQ(records, (std::vector<std::string>{" TEST DECK" + std::string(71, ' '),
                                                   " THE UNIT CELL PARAMETERS ARE IRRELEVANT ",
                                                   " NO NEED TO GO ON !!!!! "}));
      EXPECT_EQ(p.deck.linesRead(), 12);
    }
  }
}

// What each deck line holds, as a diagnostic names it.
const char* const kLineContents[23] = {
    "the title",
    "switch 1, the reflection listing, in column 70",
    "switch 2, the user matrix, in column 70",
    "switch 3, the matrix multiplicity test, in column 70",
    "switch 4, the Niggli reduction, in column 70",
    "switch 5, the Buerger test, in column 70",
    "the matrix range in column 70",
    "a, b, c in columns 11-20, 31-40, 51-60",
    "alpha, beta, gamma in columns 11-20, 31-40, 51-60",
    "a free line before the errors",
    "the errors of a, b, c in columns 11-20, 31-40, 51-60",
    "the errors of alpha, beta, gamma in columns 11-20, 31-40, 51-60",
    "the index limits in columns 11-13, 24-26, 37-39 and the d threshold in columns 50-59",
    "the wavelength in columns 61-68",
    "the error on theta in columns 61-66",
    "the centring code in column 70",
    "a free line after the centring code",
    "a free line after the centring code",
    "a free line before the user matrix",
    "a free line before the user matrix",
    "row 1 of the user matrix in columns 16-20, 36-40, 56-60",
    "row 2 of the user matrix in columns 16-20, 36-40, 56-60",
    "row 3 of the user matrix in columns 16-20, 36-40, 56-60",
};

const std::string kOldReport = "AN OLD REPORT, LONGER THAN NOTHING\r\n";

// The built program on `deck` in a fresh directory holding an old report;
// a run that waits or loops is killed.
RunResult runOnDeck(const std::string& deck) {
  ScratchDir dir;
  dir.write("deck.txt", deck);
  dir.write("report.txt", kOldReport);
  ProcessConditions bounded;
  bounded.timeoutSeconds = 20;
  return runBinary(dir.path(), "\n\n", {"deck.txt", "report.txt"}, "report.txt", bounded);
}

DeckBuilder rejectedCell() {
  DeckBuilder d;
  d.lengths[0] = "0.999999";
  return d;
}

// The lines a deck must hold: 12 for a rejected cell, 18 without the user
// matrix, 23 with it. A deck cut after any line before its last one fails
// with the READ diagnostic naming the first missing line and what it holds.
// The records written before it are those of the complete report: the
// echoes follow lines 1, 14 and 15 and the cell metric section line 15, so
// a cut keeps 1, 4 or 19 of them; a cut before line 1 leaves the old report
// exactly as it was.
TEST(InputDeck, DecksCutBeforeTheirLastLine) {
  struct Case {
    const char* what;
    DeckBuilder builder;
    size_t lines;
  };
  const Case cases[] = {
      {"with the user matrix", DeckBuilder{}.withSwitches("101111"), 23},
      {"without the user matrix", DeckBuilder{}, 18},
      {"a rejected cell", rejectedCell(), 12},
  };
  for (const Case& c : cases) {
    const std::string deck = deckText(c.builder);
    const RunResult whole = runOnDeck(deck);
    ASSERT_EQ(whole.status, 0) << whole.diagnostics;
    const auto complete = reportRecords(whole.report);
    for (size_t kept = 0; kept < c.lines; ++kept) {
      SCOPED_TRACE(std::string(c.what) + ", cut after line " + std::to_string(kept));
      const RunResult r = runOnDeck(firstLines(deck, kept));
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.diagnostics.find(": READ(deck.txt)\n- "), std::string::npos) << r.diagnostics;
      EXPECT_EQ(reasonLine(r.diagnostics), "end of file: the deck has " + std::to_string(kept) + (kept == 1 ? " line" : " lines") + ", but line " +
                                               std::to_string(kept + 1) + " (" + kLineContents[kept] +
                                               ") must be read");
      EXPECT_EQ(r.console.find("Stop - Program terminated."), std::string::npos) << r.console;
      const size_t records = kept == 0 ? 0 : kept < 14 ? 1 : kept == 14 ? 4 : 19;
      if (records == 0) {
        EXPECT_EQ(r.report, kOldReport);
      } else {
        ASSERT_LE(records, complete.size());
        EXPECT_EQ(reportRecords(r.report), std::vector<std::string>(complete.begin(), complete.begin() + records));
        EXPECT_TRUE(r.report.ends_with("\r\n"));
      }
    }
  }
}

// Lines after the last one read are never looked at: a deck of just the
// lines its run reads is complete, and so is one whose later lines hold
// anything.
TEST(InputDeck, LinesAfterTheLastOneReadAreIgnored) {
  const std::string junk = "ROW 1  x.yz  junk\nnot a matrix\n1,2,3\n\n\n\n\n";
  struct Case {
    const char* what;
    DeckBuilder builder;
    size_t lines;
  };
  const Case cases[] = {
      {"a rejected cell", rejectedCell(), 12},
      {"without the user matrix", DeckBuilder{}, 18},
      {"with the user matrix", DeckBuilder{}.withSwitches("101111"), 23},
  };
  for (const Case& c : cases) {
    const std::string deck = deckText(c.builder);
    const RunResult whole = runOnDeck(deck);
    ASSERT_EQ(whole.status, 0) << whole.diagnostics;
    for (const std::string& tail : {std::string(), junk}) {
      SCOPED_TRACE(std::string(c.what) + (tail.empty() ? "" : ", junk after the last line read"));
      const RunResult r = runOnDeck(firstLines(deck, c.lines) + tail);
      EXPECT_EQ(r.status, 0) << r.diagnostics;
      EXPECT_EQ(withoutNotes(r.diagnostics), "");
      EXPECT_EQ(r.report, whole.report);
    }
  }
  // The rejected cell's report is the title and the two rejection records.
  const auto rejected = reportRecords(runOnDeck(firstLines(deckText(rejectedCell()), 12)).report);
  EXPECT_EQ(rejected, (std::vector<std::string>{" TEST DECK" + std::string(71, ' '),
                                                " THE UNIT CELL PARAMETERS ARE IRRELEVANT ",
                                                " NO NEED TO GO ON !!!!! "}));
}

// The switches are kept as the deck gives them, a blank column as 0; a
// switch 5 of 0 asks for the reduction whatever switch 4 says.
TEST(InputDeck, SwitchesAsReadAndTheReductionTheyAskFor) {
  struct Case {
    const char* line5;
    const char* line6;
    int skipNiggli, skipBuergerTest;
    bool reduction;
  };
  const Case cases[] = {
      {"1", " ", 1, 0, true},  {"8", "0", 8, 0, true},  {"5", "0", 5, 0, true}, {"1", "1", 1, 1, false},
      {"0", "8", 0, 8, true},  {" ", "1", 0, 1, true},  {"9", "8", 9, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("line 5 '") + c.line5 + "', line 6 '" + c.line6 + "'");
    DeckBuilder builder;
    builder.switches[3] = c.line5;
    builder.switches[4] = c.line6;
    PhaseRun p(builder);
    const DeckHead head = readInputDeck(p.deck, p.report);
    ASSERT_TRUE(head.plausible);
    EXPECT_EQ(head.options.skipNiggli, c.skipNiggli);
    EXPECT_EQ(head.options.skipBuergerTest, c.skipBuergerTest);
    EXPECT_EQ(reductionWanted(head.options), c.reduction);
  }
}

// A bad field: the reason names the line, what it holds, the columns, the
// text found and the element, and the report keeps what was written.
TEST(InputDeck, BadFieldDiagnosticsAsTable) {
  struct Case {
    const char* what;
    void (*change)(DeckBuilder&);
    const char* reason;
    size_t recordsKept;
  };
  const Case cases[] = {
      {"a letter in a", [](DeckBuilder& d) { d.lengths[0] = "5.4x"; },
       "line 8 (a, b, c in columns 11-20, 31-40, 51-60), columns 11-20 hold \"      5.4x\" where a number under F10.6 "
       "is expected: \"x\" is not allowed in a number (only digits, one point, a sign and an exponent with E or D)",
       1},
      {"a letter in switch 1", [](DeckBuilder& d) { d.switches[0] = "x"; },
       "line 2 (switch 1, the reflection listing, in column 70), column 70 holds \"x\" where a number under I1 is "
       "expected: \"x\" is not allowed in an integer",
       1},
      {"a point in an index limit", [](DeckBuilder& d) { d.limits[1] = "3.0"; },
       "line 13 (the index limits in columns 11-13, 24-26, 37-39 and the d threshold in columns 50-59), columns "
       "24-26 hold \"3.0\" where a number under I3 is expected: \".\" is not allowed in an integer",
       1},
      {"a lone sign in an angle error", [](DeckBuilder& d) { d.angleErrors[2] = "-"; },
       "line 12 (the errors of alpha, beta, gamma in columns 11-20, 31-40, 51-60), columns 51-60 hold \"         -\" "
       "where a number under F10.6 is expected: a number needs at least one digit",
       1},
      {"the letter O in the wavelength", [](DeckBuilder& d) { d.wavelength = "1.54O598"; },
       "line 14 (the wavelength in columns 61-68), columns 61-68 hold \"1.54O598\" where a number under F8.6 is "
       "expected: \"O\" is not allowed in a number (only digits, one point, a sign and an exponent with E or D)",
       1},
      {"two points in the theta error", [](DeckBuilder& d) { d.thetaError = "0.01.0"; },
       "line 15 (the error on theta in columns 61-66), columns 61-66 hold \"0.01.0\" where a number under F6.4 is "
       "expected: a second decimal point",
       4},
      {"an exponent without digits in d", [](DeckBuilder& d) { d.dMin = "1.0E+"; },
       "line 13 (the index limits in columns 11-13, 24-26, 37-39 and the d threshold in columns 50-59), columns "
       "50-59 hold \"     1.0E+\" where a number under F10.6 is expected: the exponent after \"E\" is not an "
       "optionally signed integer",
       1},
      {"the centring as a letter", [](DeckBuilder& d) { d.centring = "F"; },
       "line 16 (the centring code in column 70), column 70 holds \"F\" where a number under I1 is expected: \"F\" is "
       "not allowed in an integer",
       19},
      {"a tab and a letter in the matrix", [](DeckBuilder& d) { d.switches[1] = "0"; d.matrix[1][1] = "\t1.0x"; },
       "line 22 (row 2 of the user matrix in columns 16-20, 36-40, 56-60), columns 36-40 hold \"\\t1.0x\" where a "
       "number under F5.2 is expected: \"x\" is not allowed in a number (only digits, one point, a sign and an "
       "exponent with E or D)",
       19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeckBuilder builder;
    c.change(builder);
    const RunResult r = runDeck(deckText(builder));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.diagnostics.find(": READ("), std::string::npos) << r.diagnostics;
    EXPECT_EQ(reasonLine(r.diagnostics), c.reason);
    EXPECT_EQ(reportRecords(r.report).size(), c.recordsKept);
  }
}

// The line ends of other systems, a DOS end-of-file byte and zero-byte
// padding give the same run as plain LF lines.
TEST(InputDeck, LineEndsAndPaddingGiveTheSameRun) {
  const std::string lf = deckText(DeckBuilder{}.withSwitches("101111"));  // all 23 lines are read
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
