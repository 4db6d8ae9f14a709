// The command line of the built program: --help, -h and --version answer
// without the dialogue and without touching a file, an unknown option is a
// usage error, "--" ends the options, and arguments after the options are
// the substitutes for blank file names as they always were.
#include <gtest/gtest.h>

#include <cstdlib>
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
  std::string diagnostics;  // Misuse: the exact standard error; Analysis: the notes
  std::string reportName;   // Analysis: where the report goes
};

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, AnswersAsStated) {
  const CommandLineCase& c = GetParam();
  ScratchDir dir;
  const std::string deck = deckText(DeckBuilder{});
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
      EXPECT_EQ(r.diagnostics, c.diagnostics);
      EXPECT_NE(r.console.find("Stop - Program terminated.\n"), std::string::npos) << r.console;
      EXPECT_TRUE(reportRecords(dir.read(c.reportName)).size() > 6) << c.reportName;
      EXPECT_EQ(dir.read("deck.txt"), deck);
      // --json and --lattice act where they stand among the options,
      // before the file names and any "--"
      bool json = false, lattice = false;
      for (size_t i = 0; i < c.arguments.size(); ++i) {
        const std::string& a = c.arguments[i];
        if (a == "--" || !a.starts_with("--")) break;
        if (a == "--lattice") lattice = true;
        if (a.starts_with("--json")) json = true;
        if (a == "--json") ++i;
      }
      EXPECT_EQ(dir.exists("s.json"), json);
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
        // An empty FILE (an unset variable in a script) is no file: refused,
        // not a run that silently writes no summary.
        CommandLineCase{"JsonWithAnEmptyFile", {"--json", "", "deck.txt", "new.txt"}, Outcome::Misuse,
                        "cellan: --json needs a FILE\n", ""},
        // The usage error stays one line: control characters in the option
        // are shown as escapes, not written out.
        CommandLineCase{"UnknownOptionWithALineEnd",
                        {"--x\nrun-time error\r\x1b[2J\x7f\t", "deck.txt", "report.txt"},
                        Outcome::Misuse,
                        "cellan: unknown option --x\\x0Arun-time error\\x0D\\x1B[2J\\x7F\\t\n",
                        ""},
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
        CommandLineCase{"JsonWithItsFileBehindAnEqualsSign", {"--json=s.json", "deck.txt", "new.txt"},
                        Outcome::Analysis, "", "new.txt"},
        CommandLineCase{"EqualsSignOnAnOptionWithoutValue", {"--help=yes"}, Outcome::Misuse,
                        "cellan: --help takes no value\n", ""},
        CommandLineCase{"JsonEqualsNothing", {"--json=", "deck.txt"}, Outcome::Misuse,
                        "cellan: --json needs a FILE\n", ""},
        // Single-dash words are options, and unknown ones a usage error.
        CommandLineCase{"ShortV", {"-v"}, Outcome::Misuse, "cellan: unknown option -v\n", ""},
        CommandLineCase{"ShortCapitalV", {"-V", "deck.txt"}, Outcome::Misuse, "cellan: unknown option -V\n", ""},
        CommandLineCase{"SingleDashHelp", {"-help"}, Outcome::Misuse, "cellan: unknown option -help\n", ""},
        // An option after a file name is still a file name, as it always
        // was, and a note says so.
        CommandLineCase{"OptionAfterAFileNameIsAFileName",
                        {"deck.txt", "--version"},
                        Outcome::Analysis,
                        "cellan: note: the argument --version was taken as a file name: options come before the file "
                        "names (\"--\" before the names says that such a name is meant)\n",
                        "--version"},
        CommandLineCase{"HelpAfterTheDeckNamesTheReport",
                        {"deck.txt", "--help"},
                        Outcome::Analysis,
                        "cellan: note: the argument --help was taken as a file name: options come before the file "
                        "names (\"--\" before the names says that such a name is meant)\n",
                        "--help"},
        CommandLineCase{"JsonAfterTheFileNamesIsNotUsed",
                        {"deck.txt", "new.txt", "--json", "s.json"},
                        Outcome::Analysis,
                        "cellan: note: the argument --json was not used: options come before the file names\n"
                        "cellan: note: the argument s.json was not used: file-name arguments stand only for blank "
                        "answers to the two prompts, the first for the deck and the next for the report\n",
                        "new.txt"},
        CommandLineCase{"AfterEndOfOptionsANameLikeAnOptionIsMeant",
                        {"--", "deck.txt", "-new.txt"},
                        Outcome::Analysis,
                        "",
                        "-new.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file-name argument longer than the 80 characters the dialogue keeps is
// refused before any file is touched: cut, it would name another file,
// here an existing one, which must stay as it was.
TEST(CommandLineLongName, RefusedBeforeAnyFileIsTouched) {
  ScratchDir dir;
  dir.write("deck.txt", deckText(DeckBuilder{}));
  const std::string cut = std::string(76, 'r') + ".txt";  // 80 characters
  ASSERT_EQ(cut.size(), 80u);
  dir.write(cut, kOldReport);
  const auto before = filesOf(dir);
  ProcessConditions limited;
  limited.timeoutSeconds = 30;
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"deck.txt", cut + ".new"}, std::vector<std::string>{"--json", "s.json", "deck.txt", cut + "x"}}) {
    const RunResult r = runBinary(dir.path(), "\n\n", arguments, "", limited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console, "");
    EXPECT_EQ(r.diagnostics, "cellan: the file name \"" + arguments.back() +
                                 "\" is longer than the 80 characters a file-name argument may have (a longer one "
                                 "would be cut to another name); give a shorter path, relative to the working "
                                 "directory\n" + kUsageHint);
    EXPECT_EQ(filesOf(dir), before);
  }
  // Blanks beyond the 80th character are trimmed by the dialogue anyway:
  // such an argument names what was written, and runs.
  const RunResult padded = runBinary(dir.path(), "\n\n", {"deck.txt", "new.txt" + std::string(90, ' ')}, "new.txt",
                                     limited);
  EXPECT_EQ(padded.status, 0) << padded.diagnostics;
  EXPECT_EQ(dir.read(cut), kOldReport);
}

// CELLAN_NOTES silences the notes with any usual spelling of "no".
TEST(CommandLineNotesSetting, SpellingsOfNo) {
  ScratchDir dir;
  dir.write("deck.txt", deckText(DeckBuilder{}));
  ProcessConditions limited;
  limited.timeoutSeconds = 30;
  // An unused argument gives a note to silence.
  const std::vector<std::string> arguments{"deck.txt", "new.txt", "spare"};
  struct Setting {
    const char* value;
    bool silent;
  };
  for (const Setting s : {Setting{"off", true}, Setting{"OFF", true}, Setting{"0", true}, Setting{"no", true},
                          Setting{"No", true}, Setting{"false", true}, Setting{"FALSE", true}, Setting{"on", false},
                          Setting{"1", false}, Setting{"", false}, Setting{"offline", false}}) {
    ::setenv("CELLAN_NOTES", s.value, 1);
    const RunResult r = runBinary(dir.path(), "\n\n", arguments, "new.txt", limited);
    ::unsetenv("CELLAN_NOTES");
    EXPECT_EQ(r.status, 0) << s.value;
    EXPECT_EQ(r.diagnostics.empty(), s.silent) << s.value << ": " << r.diagnostics;
  }
}

// -h and --help print the same text.
TEST(CommandLineHelp, ShortAndLongFormsAgree) {
  ScratchDir dir;
  EXPECT_EQ(runBinary(dir.path(), "", {"-h"}, "").console, runBinary(dir.path(), "", {"--help"}, "").console);
}

}  // namespace
