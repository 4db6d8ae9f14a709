// The cell door of the built program: --cell runs the deck it builds
// without a word on the console, with the report on standard output or in
// REPORT; --write-deck writes that deck, which the old door runs to the
// same report; the lattice is that of the same cell typed as a deck; and a
// cell that cannot run is refused before any file is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/run_helpers.hpp"

using namespace cellan::testing;

namespace {

ProcessConditions limited() {
  ProcessConditions c;
  c.timeoutSeconds = 60;
  return c;
}

RunResult cellan(const ScratchDir& dir, const std::vector<std::string>& arguments, const std::string& report = "") {
  return runBinary(dir.path(), "", arguments, report, limited());
}

// A member of the JSON summary's lattice, as text: "cF", 24.
std::string latticeMember(const std::string& json, const std::string& name) {
  const size_t lattice = json.find("\"lattice\"");
  if (lattice == std::string::npos) return "";
  const size_t at = json.find("\"" + name + "\"", lattice);
  if (at == std::string::npos) return "";
  const size_t value = json.find_first_not_of(": ", at + name.size() + 2);
  return json.substr(value, json.find_first_of(",\n}", value) - value);
}

std::map<std::string, std::string> filesOf(const ScratchDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(".")) files[name] = dir.read(name);
  }
  return files;
}

const std::string kSilicon = "5.4307(2) 5.4307(2) 5.4307(2) 90 90 90";

TEST(CellDoor, ReportOnStandardOutputOrInTheFileNamed) {
  ScratchDir dir;
  const RunResult toOutput = cellan(dir, {"--cell", kSilicon, "--centring", "F", "--dmin", "1.0"});
  EXPECT_EQ(toOutput.status, 0) << toOutput.diagnostics;
  EXPECT_TRUE(toOutput.console.starts_with(" CELL 5.4307(2)")) << toOutput.console.substr(0, 200);
  EXPECT_NE(toOutput.console.find("THE INITIAL  UNIT CELL IS ALL FACES CENTERED"), std::string::npos);
  // The angles had no uncertainty: a note says what the errors are.
  EXPECT_NE(toOutput.diagnostics.find("precision of the value as written: alpha 90 -> 1"), std::string::npos)
      << toOutput.diagnostics;

  const RunResult toFile = cellan(dir, {"--cell", kSilicon, "--centring", "F", "--dmin", "1.0", "si.report"}, "si.report");
  EXPECT_EQ(toFile.status, 0) << toFile.diagnostics;
  EXPECT_EQ(toFile.console, "");
  EXPECT_EQ(toFile.report, toOutput.console);
  EXPECT_EQ(toFile.diagnostics, toOutput.diagnostics);

  // The dialogue's 80 characters do not bind the report name of a cell.
  const std::string longName = std::string(90, 'r') + ".report";
  const RunResult longReport = cellan(dir, {"--cell", kSilicon, "--centring", "F", "--dmin", "1.0", longName}, longName);
  EXPECT_EQ(longReport.status, 0) << longReport.diagnostics;
  EXPECT_EQ(longReport.report, toOutput.console);

  // A failing run keeps in its report the records written before the
  // failure: a d threshold below half the wavelength.
  const RunResult failing = cellan(dir, {"--cell", "5.0 5.0 5.0 90.0 90.0 90.0", "--dmin", "0.5", "f.report"}, "f.report");
  EXPECT_EQ(failing.status, 1);
  EXPECT_TRUE(failing.report.starts_with(" CELL 5.0 5.0 5.0 90.0 90.0 90.0")) << failing.report.substr(0, 100);
  EXPECT_TRUE(failing.report.ends_with("\r\n"));
  EXPECT_NE(failing.diagnostics.find("\nrun-time error 2001: arithmetic failure: domain error in asin\n"), std::string::npos)
      << failing.diagnostics;
}

// The deck written, run through the old door, gives the report of the
// cell door byte for byte.
TEST(CellDoor, WrittenDeckRunsToTheSameReport) {
  const std::vector<std::vector<std::string>> cells = {
      {"--cell", kSilicon, "--centring", "F", "--dmin", "1.0"},
      {"--cell", "4.7589(4) 4.7589(4) 12.991(2) 90 90 120", "--centring", "R", "--errors",
       "0.001 0.001 0.002 0.02 0.02 0.02", "--wavelength", "0.7093", "--dmin", "2"},
      {"--cell", "3.1 4.2 5.3 90 101.5 90", "--centring", "A", "--range", "2", "--limits", "2 2 2"},
  };
  for (const std::vector<std::string>& arguments : cells) {
    ScratchDir dir;
    std::vector<std::string> writing = arguments;
    writing.insert(writing.end(), {"--write-deck", "cell.deck"});
    const RunResult written = cellan(dir, writing);
    ASSERT_EQ(written.status, 0) << written.diagnostics;
    EXPECT_EQ(written.console, "");
    const std::string deckText = dir.read("cell.deck");
    EXPECT_EQ(std::count(deckText.begin(), deckText.end(), '\n'), 23);
    const RunResult direct = cellan(dir, arguments);
    const RunResult old = runBinary(dir.path(), "\n\n", {"cell.deck", "old.report"}, "old.report", limited());
    EXPECT_EQ(old.status, direct.status) << arguments[1];
    EXPECT_EQ(old.report, direct.console) << arguments[1];
    EXPECT_EQ(withoutNotes(old.diagnostics), "") << old.diagnostics;
  }
}

// A cell typed on the command line has the lattice of the gallery deck of
// the same material: the cubic F silicon, hexagonal quartz, and corundum,
// whose deck holds the rhombohedral cell the door derives from the
// hexagonal one.
TEST(CellDoor, SameLatticeAsTheCellTypedAsADeck) {
  struct Case {
    std::string deck;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"silicon.deck", {"--cell", "5.4307 5.4307 5.4307 90 90 90", "--errors", "0.001 0.001 0.001 0.05 0.05 0.05",
                        "--centring", "F"}},
      {"corundum.deck", {"--cell", "4.7589 4.7589 12.991 90 90 120", "--errors", "0.001 0.001 0.002 0.02 0.02 0.02",
                         "--centring", "R"}},
      {"quartz.deck", {"--cell", "4.9134 4.9134 5.4052 90 90 120", "--errors", "0.001 0.001 0.001 0.05 0.05 0.05"}},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    std::vector<std::string> arguments{"--json", "cell.json"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const RunResult cell = cellan(dir, arguments);
    ASSERT_EQ(cell.status, 0) << cell.diagnostics;
    const RunResult deck = runBinary(dir.path(), "\n\n",
                                     {"--json", "deck.json", std::string(CELLAN_SOURCE_DIR) + "/examples/" + c.deck, "r"},
                                     "r", limited());
    ASSERT_EQ(deck.status, 0) << deck.diagnostics;
    for (const char* member : {"bravaisType", "rotationCount", "crystalFamily"}) {
      EXPECT_NE(latticeMember(dir.read("cell.json"), member), "") << c.deck;
      EXPECT_EQ(latticeMember(dir.read("cell.json"), member), latticeMember(dir.read("deck.json"), member))
          << c.deck << " " << member;
    }
  }
}

// A and B centring relabelled to C describe the same lattice as the C cell
// on the permuted axes typed directly.
TEST(CellDoor, ABCentringSameLatticeAsTheCCellOnPermutedAxes) {
  ScratchDir dir;
  const std::string errors = "0.001 0.001 0.001 0.01 0.01 0.01";
  struct Pair {
    std::string given, centring, permuted;
  };
  for (const Pair& p : {Pair{"3.1 4.2 5.3 90 101.5 90", "A", "4.2 5.3 3.1 101.5 90 90"},
                        Pair{"3.1 4.2 5.3 90 90 96.5", "B", "5.3 3.1 4.2 96.5 90 90"},
                        Pair{"3.0 3.0 4.2 90 90 90", "A", "3.0 4.2 3.0 90 90 90"}}) {
    const RunResult given = cellan(dir, {"--json", "a.json", "--cell", p.given, "--errors", errors, "--centring", p.centring});
    const RunResult permuted = cellan(dir, {"--json", "c.json", "--cell", p.permuted, "--errors", errors, "--centring", "C"});
    ASSERT_EQ(given.status, 0) << given.diagnostics;
    ASSERT_EQ(permuted.status, 0) << permuted.diagnostics;
    EXPECT_NE(given.diagnostics.find(p.centring + " centring is entered as C on permuted axes"), std::string::npos)
        << given.diagnostics;
    for (const char* member : {"bravaisType", "rotationCount"})
      EXPECT_EQ(latticeMember(dir.read("a.json"), member), latticeMember(dir.read("c.json"), member)) << p.given;
  }
}

// A command line of the cell door that cannot run is a usage error, and a
// cell that cannot become a deck a one-line error: exit status 1, nothing
// on standard output, no file written.
TEST(CellDoor, RefusedBeforeAnythingIsWritten) {
  const std::string hint = "Try 'cellan --help' for more information.\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string diagnostics;
  };
  const Case cases[] = {
      {{"--errors", "1 1 1 1 1 1", "deck.txt"}, "cellan: --errors goes with --cell\n" + hint},
      {{"--cif", "a.cif", "--centring", "F"}, "cellan: --centring goes with --cell\n" + hint},
      {{"--cell", "5 5 5 90 90"}, "cellan: --cell: a cell is six numbers, a b c alpha beta gamma (and, on a --cells "
                                  "line, an optional lattice letter), not \"5 5 5 90 90\"\n" + hint},
      {{"--cell", "5 5 5x 90 90 90"}, "cellan: --cell: c is \"5x\", which is not a number\n" + hint},
      {{"--cell", "5 5 5 90 90 90", "--centring", "Q"},
       "cellan: --centring takes one of P, A, B, C, I, F and R, not \"Q\"\n" + hint},
      {{"--cell", "5 5 5 90 90 90", "--range", "12"}, "cellan: --range takes one digit, 0 to 9, not \"12\"\n" + hint},
      {{"--cell", "5 5 5 90 90 90", "--limits", "1 2"},
       "cellan: --limits needs 3 numbers, \"1 2\" has 2\n" + hint},
      {{"--cell", "5 5 5 90 90 90", "a.report", "b.report"},
       "cellan: a cell takes one file name, the report's; \"b.report\" is one too many\n" + hint},
      {{"--cell", "5 5 5 90 90 90", "--cells", "c.txt"}, "cellan: give the cells by one of --cell, --cif and --cells\n" + hint},
      {{"--cells", "c.txt", "--json", "s.json"},
       "cellan: --cells writes JSON Lines on standard output and takes no --write-deck, --json or file name\n" + hint},
      {{"--cell", "4.0 5.0 12.0 90.0 90.0 120.0", "--centring", "R", "r.report"},
       "cellan: --cell: an R lattice needs hexagonal axes (a = b, alpha = beta = 90, gamma = 120) or rhombohedral "
       "axes (a = b = c, alpha = beta = gamma), and the cell 4 5 12 90 90 120 has neither within its errors\n"},
      {{"--cell", "4.7589 4.7589 17580000000000000000000002 90 90 120", "--centring", "R", "r.report"},
       "cellan: --cell: the R cell 4.7589 4.7589 1.758e+25 90 90 120 on hexagonal axes has no primitive "
       "rhombohedral cell in single precision (division by zero in forming it)\n"},
      {{"--cell", "5 5 5 90 90 90", "--errors", "1.2345678e-30 0 0 0 0 0", "r.report"},
       "cellan: --cell: the error of an axis (.0000000000000000000000000000012345678) does not fit the 10 columns of "
       "its field\n"},
      {{"--range", "2", "deck.txt", "r.report"}, "cellan: --range goes with --cell, --cif or --cells\n" + hint},
      {{"--block", "b", "--cell", "5 5 5 90 90 90"}, "cellan: --block goes with one --cif\n" + hint},
      {{"--cell", "0 5 5 90 90 90", "r.report"}, "cellan: --cell: a is 0; a cell parameter must be above 0\n"},
      {{"--cells", "missing.txt"}, "cellan: cannot open missing.txt: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    const auto before = filesOf(dir);
    const RunResult r = cellan(dir, c.arguments);
    EXPECT_EQ(r.status, 1) << c.arguments[1];
    EXPECT_EQ(r.console, "") << c.arguments[1];
    EXPECT_EQ(r.diagnostics, c.diagnostics) << c.arguments[1];
    EXPECT_EQ(filesOf(dir), before) << c.arguments[1];
  }
}

}  // namespace
