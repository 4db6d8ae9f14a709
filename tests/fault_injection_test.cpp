// File faults, injected into the built program: each ends the run with its
// diagnostic and exit status 1, keeps the records written before it, and
// replaces an old report completely or leaves it exactly as it was, never
// half-cleared before the first record.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/deck_builder.hpp"
#include "support/run_helpers.hpp"

using namespace cellan::testing;

namespace {

const std::string kOldReport = "AN OLD REPORT, LONGER THAN NOTHING\r\n";

// A deck that needs all 23 lines: the user matrix is read and applied.
std::string fullDeck() { return deckText(DeckBuilder{}.withSwitches("101111")); }

// A run that waits or loops is killed and fails its test.
ProcessConditions bounded() {
  ProcessConditions c;
  c.timeoutSeconds = 20;
  return c;
}

RunResult runIn(const ScratchDir& dir, const std::string& reportName = "report.txt",
                const std::string& stdinText = "\n\n") {
  return runBinary(dir.path(), stdinText, {"deck.txt", reportName}, reportName, bounded());
}

void expectFailure(const RunResult& r, const std::string& operation, const std::string& fileName) {
  EXPECT_EQ(r.status, 1) << r.diagnostics;
  // One failure, one diagnostic: a report that refuses its records again
  // when it is closed after the failure is not reported twice.
  const size_t first = r.diagnostics.find("\nrun-time error ");
  EXPECT_NE(first, std::string::npos) << r.diagnostics;
  EXPECT_EQ(r.diagnostics.find("\nrun-time error ", first + 1), std::string::npos) << r.diagnostics;
  EXPECT_NE(r.diagnostics.find(": " + operation + "(" + fileName + ")\n- "), std::string::npos) << r.diagnostics;
  EXPECT_EQ(r.console.find("Stop - Program terminated."), std::string::npos) << r.console;
}

// The report of a complete run on `deck`, as a reference for prefixes.
std::string completeReport(const std::string& deck) {
  ScratchDir dir;
  dir.write("deck.txt", deck);
  const RunResult r = runIn(dir);
  EXPECT_EQ(r.status, 0) << r.diagnostics;
  return r.report;
}

}  // namespace

TEST(FaultInjection, ReportOnAFullDeviceIsAWriteFailure) {
  ScratchDir dir;
  dir.write("deck.txt", fullDeck());
  const RunResult r = runBinary(dir.path(), "\n\n", {"deck.txt", "/dev/full"}, "", bounded());
  expectFailure(r, "WRITE", "/dev/full");
}

// A report longer than the records the writer holds back fails at a write
// in the middle of the run, and again when the records still held are
// written at the close after the failure: one failure, one diagnostic.
TEST(FaultInjection, LongReportOnAFullDeviceIsOneWriteFailure) {
  DeckBuilder spec = DeckBuilder{}.withSwitches("011111");
  spec.limits = {"6", "6", "6"};
  spec.dMin = "0.800000";
  const std::string deck = deckText(spec);
  ASSERT_GT(completeReport(deck).size(), 64u * 1024);
  ScratchDir dir;
  dir.write("deck.txt", deck);
  const RunResult r = runBinary(dir.path(), "\n\n", {"deck.txt", "/dev/full"}, "", bounded());
  expectFailure(r, "WRITE", "/dev/full");
}

// A disk that fills up in the middle of the report: the bytes that fitted
// are the beginning of the complete report.
TEST(FaultInjection, ReportThatOutgrowsTheDiskKeepsWhatWasWritten) {
  const std::string deck = deckText(DeckBuilder{}.withSwitches("011111"));
  const std::string complete = completeReport(deck);
  ASSERT_GT(complete.size(), 1000u);
  ScratchDir dir;
  dir.write("deck.txt", deck);
  dir.write("report.txt", kOldReport);
  ProcessConditions limited = bounded();
  limited.fileSizeLimit = 1000;
  const RunResult r = runBinary(dir.path(), "\n\n", {"deck.txt", "report.txt"}, "report.txt", limited);
  expectFailure(r, "WRITE", "report.txt");
  EXPECT_EQ(r.report, complete.substr(0, 1000));
}

TEST(FaultInjection, ReportInAMissingDirectoryIsAnOpenFailure) {
  ScratchDir dir;
  dir.write("deck.txt", fullDeck());
  const RunResult r = runIn(dir, "missing/report.txt");
  expectFailure(r, "OPEN", "missing/report.txt");
  EXPECT_FALSE(dir.exists("missing"));
}

// Permissions do not bind root, so the program runs as user nobody there.
TEST(FaultInjection, ReportInAnUnwritableDirectoryIsAnOpenFailure) {
  ScratchDir dir;
  dir.write("deck.txt", fullDeck());
  ASSERT_EQ(::mkdir(dir.file("locked").c_str(), 0555), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(dir.file("deck.txt").c_str(), 0644), 0);
  ProcessConditions unprivileged = bounded();
  unprivileged.unprivileged = true;
  const RunResult r =
      runBinary(dir.path(), "\n\n", {"deck.txt", "locked/report.txt"}, "locked/report.txt", unprivileged);
  if (r.status == 126) GTEST_SKIP() << "cannot run as user nobody here, and root ignores the permissions";
  expectFailure(r, "OPEN", "locked/report.txt");
  EXPECT_FALSE(dir.exists("locked/report.txt"));
}

// Such a file is connected, and its first record is the WRITE failure.
TEST(FaultInjection, ReadOnlyExistingReportIsLeftAsItWas) {
  ScratchDir dir;
  dir.write("deck.txt", fullDeck());
  dir.write("report.txt", kOldReport);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(dir.file("deck.txt").c_str(), 0644), 0);
  ASSERT_EQ(::chmod(dir.file("report.txt").c_str(), 0444), 0);
  ProcessConditions unprivileged = bounded();
  unprivileged.unprivileged = true;
  const RunResult r = runBinary(dir.path(), "\n\n", {"deck.txt", "report.txt"}, "report.txt", unprivileged);
  if (r.status == 126) GTEST_SKIP() << "cannot run as user nobody here, and root ignores the permissions";
  expectFailure(r, "WRITE", "report.txt");
  EXPECT_NE(r.console.find("CALCULATIONS HAVE BEGUN ... PLEASE WAIT"), std::string::npos);
  EXPECT_EQ(r.report, kOldReport);
}

TEST(FaultInjection, DeckThatIsADirectoryIsAnOpenFailure) {
  ScratchDir dir;
  ASSERT_EQ(::mkdir(dir.file("deck.txt").c_str(), 0755), 0);
  dir.write("report.txt", kOldReport);
  const RunResult r = runIn(dir);
  expectFailure(r, "OPEN", "deck.txt");
  EXPECT_EQ(r.report, kOldReport);
}

// Files that are no deck at all: nothing to read, a FIFO that nobody
// writes to (no hang), and endless zero bytes (no endless line).
TEST(FaultInjection, SpecialFilesAsTheDeck) {
  for (const std::string deck : {"/dev/null", "fifo", "/dev/zero"}) {
    SCOPED_TRACE(deck);
    ScratchDir dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    dir.write("report.txt", kOldReport);
    const RunResult r = runBinary(dir.path(), "\n\n", {deck, "report.txt"}, "report.txt", bounded());
    expectFailure(r, "READ", deck);
    EXPECT_NE(r.diagnostics.find("line 1"), std::string::npos) << r.diagnostics;
    EXPECT_EQ(r.report, kOldReport);
  }
}

// Decks whose bytes are wrong: each fails where the reader meets the fault.
struct BadDeck {
  const char* name;
  std::string bytes;
  int failingLine;     // named in the READ diagnostic
  size_t recordsKept;  // records of the complete report that stay; 0: old report untouched
};

void PrintTo(const BadDeck& c, std::ostream* os) { *os << c.name; }

class BadDecks : public ::testing::TestWithParam<BadDeck> {};

TEST_P(BadDecks, GiveTheReadDiagnosticAndKeepTheEarlierRecords) {
  const BadDeck& c = GetParam();
  ScratchDir dir;
  dir.write("deck.txt", c.bytes);
  dir.write("report.txt", kOldReport);
  const RunResult r = runIn(dir);
  expectFailure(r, "READ", "deck.txt");
  EXPECT_NE(r.diagnostics.find("line " + std::to_string(c.failingLine) + " ("), std::string::npos) << r.diagnostics;
  if (c.recordsKept == 0) {
    EXPECT_EQ(r.report, kOldReport);
  } else {
    const auto complete = reportRecords(completeReport(fullDeck()));
    const std::vector<std::string> expected(complete.begin(), complete.begin() + static_cast<long>(c.recordsKept));
    EXPECT_EQ(reportRecords(r.report), expected);
    EXPECT_TRUE(r.report.ends_with("\r\n"));
  }
}

std::string withNulAt(std::string deck, size_t line, size_t column) {
  size_t at = 0;
  for (size_t i = 1; i < line; ++i) at = deck.find('\n', at) + 1;
  deck[at + column - 1] = '\0';
  return deck;
}

INSTANTIATE_TEST_SUITE_P(
    FaultInjection, BadDecks,
    ::testing::Values(BadDeck{"Empty", "", 1, 0},
                      BadDeck{"OnlyZeroBytes", std::string(5, '\0'), 1, 0},
                      // a NUL inside a of line 8 (columns 11-20)
                      BadDeck{"NulInTheCell", withNulAt(fullDeck(), 8, 18), 8, 1},
                      // a NUL inside the wavelength field (columns 61-68)
                      BadDeck{"NulInTheWavelength", withNulAt(fullDeck(), 14, 62), 14, 1},
                      // a NUL inside row 2 of the user matrix (columns 36-40)
                      BadDeck{"NulInTheMatrix", withNulAt(fullDeck(), 22, 38), 22, 19}),
    [](const auto& info) { return std::string(info.param.name); });

// A NUL in a free line or the title is no field; zero bytes at the very end
// of the file belong to no line.
TEST(FaultInjection, NulOutsideTheFieldsIsNoFault) {
  for (const std::string& deck : {withNulAt(fullDeck(), 10, 3), withNulAt(fullDeck(), 1, 2),
                                  fullDeck() + std::string(3, '\0')}) {
    ScratchDir dir;
    dir.write("deck.txt", deck);
    const RunResult r = runIn(dir);
    EXPECT_EQ(r.status, 0) << r.diagnostics;
  }
}
