// The run as a library call beside the program: the same bytes through both
// doors, the same answers on many threads at once, and a failing run that
// returns the records written before its failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cellan/analyse.hpp"
#include "cellan/summary.hpp"
#include "support/deck_builder.hpp"
#include "support/run_helpers.hpp"

namespace fs = std::filesystem;
using namespace cellan::testing;

namespace {

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct NamedDeck {
  std::string name;
  std::string text;
};

// The gallery, and decks that end in each kind of failure.
std::vector<NamedDeck> decks() {
  std::vector<NamedDeck> all;
  std::vector<fs::path> paths;
  for (const auto& entry : fs::directory_iterator(fs::path(CELLAN_SOURCE_DIR) / "examples"))
    if (entry.path().extension() == ".deck") paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  for (const fs::path& p : paths) all.push_back({p.stem().string(), slurp(p)});
  all.push_back({"matrix range 0", deckText(DeckBuilder{}.withSwitches("110110"))});
  all.push_back({"flat cell", deckText(DeckBuilder{}.withSwitches("011111").withCell("5.0", "5.0", "5.0", "100.0",
                                                                                    "130.0", "130.0"))});
  all.push_back({"one line", "ONE LINE ONLY\n"});
  all.push_back({"empty deck", ""});
  all.push_back({"rejected cell", deckText(DeckBuilder{}.withCell("0.5", "5.0", "5.0", "90.0", "90.0", "90.0"))});
  return all;
}

cellan::RunResult throughTheLibrary(const std::string& deck) {
  return cellan::analyse({deck, "deck.txt", "report.txt", true, true});
}

// What the program writes to standard error: the notes, then the diagnostic.
std::string standardError(const cellan::RunResult& r) {
  std::string text;
  for (const std::string& note : r.notes) text += "cellan: note: " + note + "\n";
  return text + r.diagnostic;
}

}  // namespace

class BothDoors : public ::testing::TestWithParam<NamedDeck> {};

// The program with the two names typed at its prompts, as the library call
// gets them.
TEST_P(BothDoors, GiveTheSameBytes) {
  const NamedDeck& d = GetParam();
  ScratchDir dir;
  dir.write("deck.txt", d.text);
  const RunResult program = runBinary(dir.path(), "deck.txt\nreport.txt\n", {"--json", "summary.json"}, "report.txt");
  const cellan::RunResult library = throughTheLibrary(d.text);
  EXPECT_EQ(library.exitStatus, program.status);
  EXPECT_EQ(library.report, program.report);
  EXPECT_EQ(library.console, program.console);
  EXPECT_EQ(standardError(library), program.diagnostics);
  EXPECT_EQ(library.summary, dir.read("summary.json"));
  EXPECT_EQ(library.diagnostic.empty(), library.exitStatus == 0) << library.diagnostic;

  // The summary's values alone, written afterwards in either layout, give
  // the program's file and the batch's compact text.
  cellan::RunInput valuesOnly{d.text, "deck.txt", "report.txt", true, false};
  valuesOnly.summaryValues = true;
  const cellan::RunResult later = cellan::analyse(valuesOnly);
  EXPECT_EQ(later.report, program.report);
  EXPECT_TRUE(later.summary.empty());
  ASSERT_NE(later.summaryValues, nullptr);
  EXPECT_EQ(cellan::summaryJson(*later.summaryValues, cellan::JsonLayout::Pretty), dir.read("summary.json"));
  cellan::RunInput compact{d.text, "deck.txt", "report.txt", true, true};
  compact.compactSummary = true;
  EXPECT_EQ(cellan::summaryJson(*later.summaryValues, cellan::JsonLayout::Compact), cellan::analyse(compact).summary);
}

INSTANTIATE_TEST_SUITE_P(GalleryAndFailures, BothDoors, ::testing::ValuesIn(decks()),
                         [](const ::testing::TestParamInfo<NamedDeck>& info) {
                           std::string name = info.param.name;
                           std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                           return name;
                         });

// A run that fails half-way returns the records written before the failure:
// the report is the complete run's up to the section that failed.
TEST(Analyse, AFailingRunReturnsTheRecordsBeforeIt) {
  const cellan::RunResult failed = throughTheLibrary(deckText(DeckBuilder{}.withSwitches("110110")));
  ASSERT_EQ(failed.exitStatus, 1);
  EXPECT_NE(failed.diagnostic.find("arithmetic failure"), std::string::npos) << failed.diagnostic;
  const cellan::RunResult complete = throughTheLibrary(deckText(DeckBuilder{}.withSwitches("110111")));
  ASSERT_EQ(complete.exitStatus, 0) << complete.diagnostic;
  const std::string heading = ">>>  MATRIX MULTIPLICITY TEST <<<";
  const size_t section = complete.report.find(heading);
  ASSERT_NE(section, std::string::npos);
  ASSERT_GT(failed.report.size(), section + heading.size());
  EXPECT_EQ(failed.report.substr(0, section), complete.report.substr(0, section));
  EXPECT_TRUE(failed.report.ends_with("\r\n"));
}

// Without the options, nothing is formed for them; the report and the
// console are the same.
TEST(Analyse, NotesAndSummaryOnlyWhenAsked) {
  const std::string deck = deckText(DeckBuilder{}.withSwitches("000001").withCell("5.0", "5.0", "5.0", "90.0", "90.0",
                                                                                 "120.0"));
  const cellan::RunResult asked = throughTheLibrary(deck);
  const cellan::RunResult bare = cellan::analyse({deck, "deck.txt", "report.txt", false, false});
  EXPECT_EQ(bare.report, asked.report);
  EXPECT_EQ(bare.console, asked.console);
  EXPECT_TRUE(bare.notes.empty());
  EXPECT_TRUE(bare.summary.empty());
  EXPECT_TRUE(asked.summary.starts_with("{"));
  EXPECT_EQ(bare.summaryValues, nullptr);
  EXPECT_EQ(asked.summaryValues, nullptr);
}

// A console answer is one typed line; a blank one is asked again, and the
// console input of the call has ended.
TEST(Analyse, AnswersAreConsoleLines) {
  EXPECT_THROW(cellan::analyse({"", "deck\n.txt", "report.txt"}), std::invalid_argument);
  const cellan::RunResult blank = cellan::analyse({deckText(DeckBuilder{}), "deck.txt", "  "});
  EXPECT_EQ(blank.exitStatus, 1);
  EXPECT_NE(blank.diagnostic.find("READ(console)"), std::string::npos) << blank.diagnostic;
  EXPECT_TRUE(blank.report.empty());
}

// Calls on eight threads at once, each on decks of its own, give what one
// thread gives.
TEST(Analyse, EightThreadsGiveWhatOneGives) {
  const std::vector<NamedDeck> all = decks();
  std::vector<cellan::RunResult> alone;
  for (const NamedDeck& d : all) alone.push_back(throughTheLibrary(d.text));
  constexpr int kThreads = 8;
  std::vector<std::vector<std::string>> mismatches(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round)
        for (size_t i = t; i < all.size() * 2; i += kThreads) {
          const size_t k = (i + round) % all.size();
          const cellan::RunResult r = throughTheLibrary(all[k].text);
          const cellan::RunResult& want = alone[k];
          if (r.report != want.report || r.console != want.console || r.notes != want.notes ||
              r.diagnostic != want.diagnostic || r.summary != want.summary || r.exitStatus != want.exitStatus)
            mismatches[t].push_back(all[k].name);
        }
    });
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(mismatches[t].empty()) << "thread " << t << ": " << mismatches[t][0];
}
