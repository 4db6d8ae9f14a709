// The console dialogue and the file connection, through the built program:
// the exact console text, the 20-character name fields and their echoes,
// command-line substitutes, the re-prompt, and what happens to the deck and
// an old report when a connection fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/deck_builder.hpp"
#include "support/run_helpers.hpp"

using namespace cellan::testing;

namespace {

const std::string kOldReport = "AN OLD REPORT\r\nWITH TWO RECORDS\r\n";

// Every run here is a few milliseconds; one that waits or loops is killed.
ProcessConditions limited() {
  ProcessConditions c;
  c.timeoutSeconds = 30;
  return c;
}

RunResult run(const ScratchDir& dir, const std::string& stdinText, const std::vector<std::string>& arguments = {},
              const std::string& reportName = "report.txt") {
  return runBinary(dir.path(), stdinText, arguments, reportName, limited());
}

std::string field20(const std::string& s) { return (s + std::string(20, ' ')).substr(0, 20); }

// The console up to and including the deck-name prompt; the answer is read
// behind the "?", so the next line starts without a break.
const std::string kDeckPrompt = "  \nPlease enter input data filename :\n  \n?";
// The report-name prompt without its leading line of two blanks, which
// follows a re-prompt answer without a break.
const std::string kReportPromptBody =
    "\nPlease enter output data filename :\nExisting file will be overwritten!\n  \n?";
const std::string kReportPrompt = "\n  " + kReportPromptBody;
const std::string kRePrompt = "\nFile name missing or blank - please enter file name\nUNIT ";

std::string deckEcho(const std::string& field) { return "  \n Input file : " + field; }
std::string reportEcho(const std::string& field) { return "  \n Output file : " + field; }
std::string tail(const std::string& reportField, bool afterRead) {
  return std::string(afterRead ? "" : "\n") + " \n \nOpening file " + reportField +
         " for output\n  \nCALCULATIONS HAVE BEGUN ... PLEASE WAIT\n  \nStop - Program terminated.\n";
}

// The report of the default deck, for comparing whole files.
std::string referenceReport() {
  static const std::string report = [] {
    ScratchDir dir;
    dir.write("deck.txt", deckText(DeckBuilder{}));
    const RunResult r = runBinary(dir.path(), "deck.txt\nreport.txt\n", {}, "report.txt", limited());
    EXPECT_EQ(r.status, 0) << r.diagnostics;
    return r.report;
  }();
  return report;
}

TEST(ConsoleDialogue, CompleteRunConsoleTextExactly) {
  ScratchDir dir;
  dir.write("deck.txt", deckText(DeckBuilder{}));
  const RunResult r = run(dir, "deck.txt\nreport.txt\n");
  const std::string expected =
      "  \n"
      "Please enter input data filename :\n"
      "  \n"
      "?  \n"
      " Input file : deck.txt            \n"
      "  \n"
      "Please enter output data filename :\n"
      "Existing file will be overwritten!\n"
      "  \n"
      "?  \n"
      " Output file : report.txt          \n"
      " \n"
      " \n"
      "Opening file report.txt           for output\n"
      "  \n"
      "CALCULATIONS HAVE BEGUN ... PLEASE WAIT\n"
      "  \n"
      "Stop - Program terminated.\n";
  EXPECT_EQ(r.console, expected);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.diagnostics, "");
  EXPECT_EQ(reportRecords(r.report)[0], " TEST DECK" + std::string(71, ' '));
  EXPECT_TRUE(r.report.ends_with("\r\n"));
}

// Name fields: padded or cut to 20 characters and echoed as read; the file
// opened is the trimmed field, or a command-line argument when the field is
// blank, or the answer to the re-prompt when no argument is left.
TEST(ConsoleDialogue, NameFieldsArgumentsAndRePromptAsTable) {
  struct Case {
    const char* what;
    std::string stdinText;
    std::vector<std::string> arguments;
    std::string deckFile;  // the name the deck is stored under
    std::string console;
  };
  const std::string blank = field20("");
  const Case cases[] = {
      {"8 characters: 12 blanks follow",
       "deck.txt\nreport.txt\n",
       {},
       "deck.txt",
       kDeckPrompt + deckEcho("deck.txt" + std::string(12, ' ')) + kReportPrompt + reportEcho(field20("report.txt")) +
           tail(field20("report.txt"), false)},
      {"25 characters: the first 20 are the name",
       "abcdefghijklmnopqrstUVWXY\nreport.txt\n",
       {},
       "abcdefghijklmnopqrst",
       kDeckPrompt + deckEcho("abcdefghijklmnopqrst") + kReportPrompt + reportEcho(field20("report.txt")) +
           tail(field20("report.txt"), false)},
      {"leading blanks stay in the echo, not in the name",
       "   deck.txt\n  report.txt\n",
       {},
       "deck.txt",
       kDeckPrompt + deckEcho("   deck.txt" + std::string(9, ' ')) + kReportPrompt +
           reportEcho(field20("  report.txt")) + tail(field20("  report.txt"), false)},
      {"blank answers take the arguments in order",
       "\n\n",
       {"deck.txt", "report.txt"},
       "deck.txt",
       kDeckPrompt + deckEcho(blank) + kReportPrompt + reportEcho(blank) + tail(blank, false)},
      {"an argument is used only for a blank answer",
       "deck.txt\n\n",
       {"report.txt"},
       "deck.txt",
       kDeckPrompt + deckEcho(field20("deck.txt")) + kReportPrompt + reportEcho(blank) + tail(blank, false)},
      {"blanks past the 80 characters of an argument are trimmed",
       "\nreport.txt\n",
       {"deck.txt" + std::string(90, ' ')},
       "deck.txt",
       kDeckPrompt + deckEcho(blank) + kReportPrompt + reportEcho(field20("report.txt")) +
           tail(field20("report.txt"), false)},
      {"no argument left: the re-prompt for unit 13",
       "\n\nreport.txt\n",
       {"deck.txt"},
       "deck.txt",
       kDeckPrompt + deckEcho(blank) + kReportPrompt + reportEcho(blank) + kRePrompt + "13? " + tail(blank, true)},
      {"no argument at all: the re-prompt for unit 19, repeated while blank",
       "\n\n   \n deck.txt \nreport.txt\n",
       {},
       "deck.txt",
       kDeckPrompt + deckEcho(blank) + kRePrompt + "19? " + kRePrompt.substr(1) + "19? " + kRePrompt.substr(1) +
           "19? " + "  " + kReportPromptBody + reportEcho(field20("report.txt")) + tail(field20("report.txt"), false)},
      {"a blank argument counts as used",
       "\ndeck.txt\n\n",
       {"   ", "report.txt"},
       "deck.txt",
       kDeckPrompt + deckEcho(blank) + kRePrompt + "19? " + "  " + kReportPromptBody + reportEcho(blank) +
           tail(blank, false)},
      {"a re-prompt answer is cut to 81 characters",
       "\n" + std::string(81, ' ') + "IGNORED\ndeck.txt\nreport.txt\n",
       {},
       "deck.txt",
       kDeckPrompt + deckEcho(blank) + kRePrompt + "19? " + kRePrompt.substr(1) + "19? " + "  " + kReportPromptBody +
           reportEcho(field20("report.txt")) + tail(field20("report.txt"), false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write(c.deckFile, deckText(DeckBuilder{}));
    const RunResult r = run(dir, c.stdinText, c.arguments);
    EXPECT_EQ(r.status, 0) << r.diagnostics;
    EXPECT_EQ(r.console, c.console);
    EXPECT_EQ(r.report, referenceReport());
  }
}

void expectDiagnostic(const RunResult& r, const std::string& operation, const std::string& name) {
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.diagnostics.starts_with("\nrun-time error ")) << r.diagnostics;
  const size_t at = r.diagnostics.find(": " + operation + "(" + name + ")\n- ");
  EXPECT_NE(at, std::string::npos) << r.diagnostics;
  EXPECT_EQ(r.diagnostics.find('\n', 1), at + operation.size() + name.size() + 4) << "one line up to the name";
  EXPECT_TRUE(r.diagnostics.ends_with("\n"));
  EXPECT_GT(r.diagnostics.size(), at + operation.size() + name.size() + 8) << "a reason follows";
  EXPECT_EQ(r.console.find("Stop - Program terminated."), std::string::npos);
}

TEST(ConsoleDialogue, MissingDeckLeavesAnOldReportUntouched) {
  ScratchDir dir;
  dir.write("report.txt", kOldReport);
  const RunResult r = run(dir, "missing.txt\nreport.txt\n");
  expectDiagnostic(r, "OPEN", "missing.txt");
  EXPECT_EQ(r.diagnostics, "\nrun-time error 1001: OPEN(missing.txt)\n- No such file or directory\n");
  // The report dialogue never happened.
  EXPECT_EQ(r.console, kDeckPrompt + deckEcho(field20("missing.txt")));
  EXPECT_EQ(r.report, kOldReport);
  // A missing directory on the path, and a name that is no valid path.
  for (const std::string& name :
       {std::string("nowhere/deck.txt"), std::string("report.txt/deck.txt"), std::string(80, 'x')}) {
    const RunResult bad = run(dir, "\nreport.txt\n", {name});
    expectDiagnostic(bad, "OPEN", name);
    EXPECT_EQ(bad.report, kOldReport);
  }
}

// A zero byte in an answer would cut the name short for the system, which
// would then open another file than the one named.
TEST(ConsoleDialogue, ZeroByteInANameIsRefused) {
  ScratchDir dir;
  const std::string deck = deckText(DeckBuilder{});
  dir.write("deck.txt", deck);
  dir.write("report.txt", kOldReport);
  const std::string withNul = std::string("deck.txt") + '\0' + "x";
  RunResult r = run(dir, withNul + "\nreport.txt\n");
  expectDiagnostic(r, "OPEN", withNul);
  r = run(dir, "deck.txt\n" + std::string("report.txt") + '\0' + "x\n");
  expectDiagnostic(r, "OPEN", std::string("report.txt") + '\0' + "x");
  EXPECT_EQ(r.report, kOldReport);
  EXPECT_EQ(dir.read("deck.txt"), deck);
}

// A report name that denotes the deck, by the same or another path, is
// refused before anything is written to it.
TEST(ConsoleDialogue, ReportThatIsTheDeckIsRefusedAtOpen) {
  ScratchDir dir;
  const std::string deck = deckText(DeckBuilder{});
  dir.write("deck.txt", deck);
  ASSERT_EQ(::link(dir.file("deck.txt").c_str(), dir.file("hardlink.txt").c_str()), 0);
  ASSERT_EQ(::symlink("deck.txt", dir.file("symlink.txt").c_str()), 0);
  ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
  for (const std::string& name : {std::string("deck.txt"), std::string("./deck.txt"), std::string("sub/../deck.txt"),
                                 std::string("hardlink.txt"), std::string("symlink.txt"), dir.file("deck.txt")}) {
    SCOPED_TRACE(name);
    const RunResult r = run(dir, "\n\n", {"deck.txt", name}, "");
    expectDiagnostic(r, "OPEN", name);
    EXPECT_NE(r.diagnostics.find("input deck"), std::string::npos) << r.diagnostics;
    EXPECT_EQ(dir.read("deck.txt"), deck);
    EXPECT_EQ(r.console.find("Opening file"), std::string::npos);
  }
}

TEST(ConsoleDialogue, OldLongerReportIsReplacedCompletely) {
  ScratchDir dir;
  dir.write("deck.txt", deckText(DeckBuilder{}));
  std::string old;
  while (old.size() < 300000) old += "AN OLD RECORD THAT IS LONGER THAN ANY NEW ONE, SO THAT THE FILE IS LONGER\r\n";
  dir.write("report.txt", old);
  const RunResult r = run(dir, "deck.txt\nreport.txt\n");
  EXPECT_EQ(r.status, 0) << r.diagnostics;
  EXPECT_EQ(r.report, referenceReport());
}

// Before the first record the old report stays exactly as it was: an empty
// deck fails on line 1, before the title is echoed.
TEST(ConsoleDialogue, FailureBeforeTheFirstRecordKeepsTheOldReport) {
  for (const std::string& deck : {std::string(""), std::string("\x1a"), std::string(4, '\0')}) {
    ScratchDir dir;
    dir.write("deck.txt", deck);
    dir.write("report.txt", kOldReport);
    const RunResult r = run(dir, "deck.txt\nreport.txt\n");
    expectDiagnostic(r, "READ", "deck.txt");
    EXPECT_NE(r.diagnostics.find("the deck has 0 lines, but line 1 (the title) must be read"), std::string::npos)
        << r.diagnostics;
    EXPECT_EQ(r.report, kOldReport);
    EXPECT_TRUE(r.console.ends_with("CALCULATIONS HAVE BEGUN ... PLEASE WAIT\n  ")) << r.console;
  }
}

// The console input ends while a name is awaited: the open prompt line is
// ended and the run fails at once (no wait, no loop), with the console's
// READ diagnostic, and an old report is left as it was.
TEST(ConsoleDialogue, ConsoleInputEndingWhileANameIsAwaited) {
  struct Case {
    const char* what;
    std::string stdinText;
    std::vector<std::string> arguments;
    std::string console;
    const char* awaited;
  };
  const std::string blank = field20("");
  const Case cases[] = {
      {"before the deck name", "", {}, kDeckPrompt + "\n", "the deck file name"},
      {"before the report name",
       "deck.txt\n",
       {},
       kDeckPrompt + deckEcho(field20("deck.txt")) + kReportPrompt + "\n",
       "the report file name"},
      {"a last line without its line end is still an answer",
       "deck.txt",
       {},
       kDeckPrompt + deckEcho(field20("deck.txt")) + kReportPrompt + "\n",
       "the report file name"},
      {"a blank deck name and no argument: the re-prompt finds no line",
       "\n",
       {},
       kDeckPrompt + deckEcho(blank) + kRePrompt + "19? \n",
       "the deck file name"},
      {"a blank report name, the one argument already used",
       "\n\n",
       {"deck.txt"},
       kDeckPrompt + deckEcho(blank) + kReportPrompt + reportEcho(blank) + kRePrompt + "13? \n",
       "the report file name"},
      {"blank answers to the re-prompt until the input ends",
       "\n\n\n   \n",
       {"deck.txt"},
       kDeckPrompt + deckEcho(blank) + kReportPrompt + reportEcho(blank) + kRePrompt + "13? " + kRePrompt.substr(1) +
           "13? " + kRePrompt.substr(1) + "13? \n",
       "the report file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("deck.txt", deckText(DeckBuilder{}));
    dir.write("report.txt", kOldReport);
    const RunResult r = run(dir, c.stdinText, c.arguments);
    EXPECT_EQ(r.console, c.console);
    EXPECT_EQ(r.diagnostics, std::string("\nrun-time error 1002: READ(console)\n- the console input ended while ") +
                                 c.awaited + " was awaited\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.report, kOldReport);
  }
}

// A rejected cell is a normal stop, whatever the switches ask for.
TEST(ConsoleDialogue, RejectedCellStopsNormally) {
  ScratchDir dir;
  DeckBuilder builder;
  builder.withSwitches("000001");
  builder.lengths[1] = "0.999999";
  dir.write("deck.txt", deckText(builder));
  dir.write("report.txt", kOldReport);
  const RunResult r = run(dir, "deck.txt\nreport.txt\n");
  EXPECT_EQ(r.status, 0) << r.diagnostics;
  EXPECT_EQ(withoutNotes(r.diagnostics), "");
  EXPECT_EQ(r.report, " TEST DECK" + std::string(71, ' ') +
                          "\r\n THE UNIT CELL PARAMETERS ARE IRRELEVANT \r\n NO NEED TO GO ON !!!!! \r\n");
  EXPECT_TRUE(r.console.ends_with("PLEASE WAIT\n  \nStop - Program terminated.\n"));
}

// A bad field: the READ diagnostic with the deck's name and the field, the
// records before it kept, no stop message.
TEST(ConsoleDialogue, BadDeckFieldEndsTheRunWithItsDiagnostic) {
  ScratchDir dir;
  DeckBuilder builder;
  builder.angles[2] = "9O.000000";
  dir.write("my deck.txt", deckText(builder));
  dir.write("report.txt", kOldReport);
  const RunResult r = run(dir, "my deck.txt\nreport.txt\n");
  EXPECT_EQ(r.diagnostics,
            "\nrun-time error 1002: READ(my deck.txt)\n"
            "- line 9 (alpha, beta, gamma in columns 11-20, 31-40, 51-60), columns 51-60 hold \" 9O.000000\" where a "
            "number under F10.6 is expected: \"O\" is not allowed in a number (only digits, one point, a sign and an "
            "exponent with E or D)\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.report, " TEST DECK" + std::string(71, ' ') + "\r\n");
  EXPECT_TRUE(r.console.ends_with("CALCULATIONS HAVE BEGUN ... PLEASE WAIT\n  ")) << r.console;
}

}  // namespace
