// The command line of the built program: --help, -h and --version answer
// without the dialogue and without touching a file, an unknown option is a
// usage error, "--" ends the options, and arguments after the options are
// the substitutes for blank file names as they always were.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/deck_builder.hpp"
#include "support/run_helpers.hpp"

using namespace cellan::testing;

namespace {

const std::string kOldReport = "AN OLD REPORT\r\n";
const std::string kUsageHint = "Try 'cellan --help' for more information.\n";

// The files of a directory and their bytes, without the run's own
// .stdin/.stdout/.stderr.
std::map<std::string, std::string> filesOf(const ScratchDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(".")) files[name] = dir.read(name);
  }
  return files;
}

enum class Outcome { Help, Version, Misuse, Analysis };

struct CommandLineCase {
  const char* name;
  std::vector<std::string> arguments;
  Outcome outcome;
  std::string diagnostics;  // Misuse: the exact standard error
  std::string reportName;   // Analysis: where the report goes
};

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, AnswersAsStated) {
  const CommandLineCase& c = GetParam();
  ScratchDir dir;
  const std::string deck = deckText(DeckSpec{});
  dir.write("deck.txt", deck);
  dir.write("--odd.deck", deck);
  dir.write("report.txt", kOldReport);
  const auto before = filesOf(dir);
  ProcessConditions limited;
  limited.timeoutSeconds = 30;
  // Where no dialogue may start, answers that would replace the old report
  // if one did; elsewhere blank answers, which take the arguments.
  const std::string answers = c.outcome == Outcome::Analysis ? "\n\n" : "deck.txt\nreport.txt\n";
  const RunResult r = runBinary(dir.path(), answers, c.arguments, "", limited);

  switch (c.outcome) {
    case Outcome::Help:
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.diagnostics, "");
      EXPECT_TRUE(r.console.starts_with("Usage: cellan [--json FILE] [--lattice] [--] [DECK [REPORT]]\n")) << r.console;
      for (const char* part : {"--help", "-h", "--version", "--json FILE", "--lattice", "20 characters", "blank answer", "Exit status",
                               "man cellan", "README"})
        EXPECT_NE(r.console.find(part), std::string::npos) << part;
      EXPECT_EQ(filesOf(dir), before);
      break;
    case Outcome::Version:
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.diagnostics, "");
      EXPECT_EQ(r.console, "cellan " CELLAN_PROJECT_VERSION "\n");
      EXPECT_EQ(filesOf(dir), before);
      break;
    case Outcome::Misuse:
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.console, "");
      EXPECT_EQ(r.diagnostics, c.diagnostics + kUsageHint);
      EXPECT_EQ(filesOf(dir), before);
      break;
    case Outcome::Analysis: {
      EXPECT_EQ(r.status, 0) << r.diagnostics;
      EXPECT_EQ(r.diagnostics, "");
      EXPECT_NE(r.console.find("Stop - Program terminated.\n"), std::string::npos) << r.console;
      EXPECT_TRUE(reportRecords(dir.read(c.reportName)).size() > 6) << c.reportName;
      EXPECT_EQ(dir.read("deck.txt"), deck);
      EXPECT_EQ(dir.exists("s.json"), std::find(c.arguments.begin(), c.arguments.end(), "--json") != c.arguments.end());
      // --lattice: its section follows the dialogue on standard output
      const bool lattice = std::find(c.arguments.begin(), c.arguments.end(), "--lattice") != c.arguments.end() &&
                           c.arguments.front() != "--";
      const size_t stop = r.console.find("Stop - Program terminated.\n");
      EXPECT_EQ(r.console.find("\nLATTICE OF THE DECK'S CELL AND CENTRING WITHIN ITS ERRORS\n") != std::string::npos,
                lattice);
      EXPECT_EQ(stop + std::string("Stop - Program terminated.\n").size() == r.console.size(), !lattice);
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Options, CommandLine,
    ::testing::Values(
        CommandLineCase{"Help", {"--help"}, Outcome::Help, "", ""},
        CommandLineCase{"ShortHelp", {"-h"}, Outcome::Help, "", ""},
        CommandLineCase{"Version", {"--version"}, Outcome::Version, "", ""},
        CommandLineCase{"UnknownOption", {"--bogus"}, Outcome::Misuse, "cellan: unknown option --bogus\n", ""},
        CommandLineCase{"UnknownOptionBeforeFiles",
                        {"--verbose", "deck.txt", "report.txt"},
                        Outcome::Misuse,
                        "cellan: unknown option --verbose\n",
                        ""},
        CommandLineCase{"HelpWithFiles", {"--help", "deck.txt"}, Outcome::Misuse,
                        "cellan: --help takes no other argument\n", ""},
        CommandLineCase{"VersionWithHelp", {"--version", "--help"}, Outcome::Misuse,
                        "cellan: --version takes no other argument\n", ""},
        CommandLineCase{"FilesOnly", {"deck.txt", "new.txt"}, Outcome::Analysis, "", "new.txt"},
        CommandLineCase{"JsonWithoutItsFile", {"--json"}, Outcome::Misuse, "cellan: --json needs a FILE\n", ""},
        CommandLineCase{"JsonWithHelp", {"--json", "s.json", "--help"}, Outcome::Misuse,
                        "cellan: --help takes no other argument\n", ""},
        CommandLineCase{"JsonThenFiles", {"--json", "s.json", "deck.txt", "new.txt"}, Outcome::Analysis, "", "new.txt"},
        CommandLineCase{"LatticeThenFiles", {"--lattice", "deck.txt", "new.txt"}, Outcome::Analysis, "", "new.txt"},
        CommandLineCase{"JsonAndLattice", {"--lattice", "--json", "s.json", "deck.txt", "new.txt"}, Outcome::Analysis,
                        "", "new.txt"},
        CommandLineCase{"LatticeWithVersion", {"--lattice", "--version"}, Outcome::Misuse,
                        "cellan: --version takes no other argument\n", ""},
        CommandLineCase{"EndOfOptionsThenDeckNamedLikeAnOption",
                        {"--", "--odd.deck", "new.txt"},
                        Outcome::Analysis,
                        "",
                        "new.txt"},
        CommandLineCase{"OptionAfterAFileNameIsAFileName",
                        {"deck.txt", "--version"},
                        Outcome::Analysis,
                        "",
                        "--version"}),
    [](const auto& info) { return std::string(info.param.name); });

// -h and --help print the same text.
TEST(CommandLineHelp, ShortAndLongFormsAgree) {
  ScratchDir dir;
  EXPECT_EQ(runBinary(dir.path(), "", {"-h"}, "").console, runBinary(dir.path(), "", {"--help"}, "").console);
}

}  // namespace
