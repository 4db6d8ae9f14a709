// Decks found by fuzzing that once broke a run (a crash, a sanitizer report
// or a run too long), each with the end it must come to. The fuzz run also
// replays them, under its one-second limit.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_helpers.hpp"

using namespace cellan::testing;

namespace {

std::string regressionDeck(const std::string& name) {
  std::ifstream in(std::string(CELLAN_SOURCE_DIR) + "/tests/decks/regression/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct RegressionDeck {
  const char* file;
  const char* why;
  int status;
  std::vector<std::string> records;  // records the report must hold, in this order
  std::string lastRecord;
};

void PrintTo(const RegressionDeck& c, std::ostream* os) { *os << c.file; }

class RegressionDecks : public ::testing::TestWithParam<RegressionDeck> {};

TEST_P(RegressionDecks, EndAsTheyShould) {
  const RegressionDeck& c = GetParam();
  SCOPED_TRACE(c.why);
  const RunResult r = runDeck(regressionDeck(c.file));
  EXPECT_EQ(r.status, c.status) << r.diagnostics;
  const auto records = reportRecords(r.report);
  ASSERT_FALSE(records.empty());
  size_t at = 0;
  for (const std::string& expected : c.records) {
    while (at < records.size() && records[at] != expected) ++at;
    EXPECT_LT(at, records.size()) << "missing or out of order: \"" << expected << "\"";
  }
  EXPECT_EQ(records.back(), c.lastRecord);
  EXPECT_TRUE(r.report.ends_with("\r\n"));
  if (c.status == 0) {
    EXPECT_TRUE(r.console.ends_with("\nStop - Program terminated.\n")) << r.console;
  }
}

// Errors of 90 angstrom and 90 degrees make every one of the 67704 matrices
// of range 2 leave the cube unchanged, and then every one of the 3480 of
// the Buerger test leave its axes unchanged: the largest report a deck can
// ask for (288,000 records, 15.7 MB). With comparison tracing in the record
// writer the fuzz build took 13.7 s on it; it takes 0.07 s natively, about
// 0.25 s under the sanitizers and 0.5 s in the fuzz build, whose limit is
// one second.
const std::vector<std::string> kEveryMatrix = {
    "67704 MATRICES HAVE BEEN TESTED", "** MATRICES LEAVE THE CELL UNCHANGED", "  >>> BUERGER  TEST <<<",
    " 3480 MATRICES HAVE BEEN TESTED", " RESULT OF THE  BUERGER TEST "};

INSTANTIATE_TEST_SUITE_P(
    Fuzzing, RegressionDecks,
    ::testing::Values(
        RegressionDeck{"every_matrix_matches_found.deck", "the input as the fuzzer found it", 0, kEveryMatrix,
                       "*** MATRICES LEAVE THE AXES UNCHANGED "},
        RegressionDeck{"every_matrix_matches.deck", "the same case with every phase on", 0, kEveryMatrix,
                       "*** MATRICES LEAVE THE AXES UNCHANGED "}),
    [](const auto& info) {
      std::string name = info.param.file;
      name = name.substr(0, name.find('.'));
      std::string out;
      bool upper = true;
      for (char ch : name) {
        if (ch == '_') {
          upper = true;
          continue;
        }
        out += upper ? static_cast<char>(ch - 'a' + 'A') : ch;
        upper = false;
      }
      return out;
    });

}  // namespace
