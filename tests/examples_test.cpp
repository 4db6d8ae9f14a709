// The example gallery: every deck in examples/ is run through the built
// program exactly as a user would run it, and the report must equal the one
// stored beside the deck byte for byte, so a change that moves one digit of
// any example shows here. examples/regenerate.sh rewrites the stored reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/run_helpers.hpp"

namespace fs = std::filesystem;
using namespace cellan::testing;

namespace {

const fs::path kExamples = fs::path(CELLAN_SOURCE_DIR) / "examples";

std::vector<std::string> namesWithExtension(const std::string& extension) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(kExamples, ignored))
    if (entry.path().extension() == extension) names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The first record in which two reports part, for a failure message that
// points at the digit that moved.
std::string firstDifference(const std::string& expected, const std::string& actual) {
  const auto want = reportRecords(expected), got = reportRecords(actual);
  for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    const std::string w = i < want.size() ? want[i] : "<no record>";
    const std::string g = i < got.size() ? got[i] : "<no record>";
    if (w != g) return "record " + std::to_string(i + 1) + "\n  stored:  [" + w + "]\n  program: [" + g + "]";
  }
  return "the records agree; the line ends differ";
}

}  // namespace

class Example : public ::testing::TestWithParam<std::string> {};

TEST_P(Example, ReproducesTheStoredReportByteForByte) {
  const fs::path deck = kExamples / (GetParam() + ".deck");
  const fs::path stored = kExamples / (GetParam() + ".report");
  ASSERT_TRUE(fs::exists(stored)) << "no report beside " << deck << "; run examples/regenerate.sh";

  // Blank answers to both prompts: the names come from the command line, as
  // in a scripted run (the deck's full path would not fit a 20-character answer).
  ScratchDir dir;
  const RunResult r = runBinary(dir.path(), "\n\n", {deck.string(), "report.txt"}, "report.txt");

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(withoutNotes(r.diagnostics), "");  // the notes of each deck: notes_test.cpp
  EXPECT_TRUE(r.console.ends_with("CALCULATIONS HAVE BEGUN ... PLEASE WAIT\n  \nStop - Program terminated.\n"))
      << r.console;
  const std::string expected = slurp(stored);
  EXPECT_TRUE(r.report == expected) << deck << ": " << firstDifference(expected, r.report);
}

// The Bravais lattice of each gallery material.
std::string bravaisTypeOf(const std::string& deck) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {"alpha-iron", "cI"}, {"alpha-uranium", "oC"}, {"corundum", "hR"},        {"forsterite", "oP"},
      {"gypsum", "mC"},     {"kyanite", "aP"},       {"magnesium", "hP"},       {"quartz", "hP"},
      {"rutile", "tP"},     {"silicon", "cF"},       {"sodium-chloride", "cF"}, {"template", "mP"},
      {"zircon", "tI"}};
  for (const auto& [name, type] : kTypes)
    if (deck == name) return type;
  return "?";
}

// --lattice adds the lattice section after the console dialogue and changes
// nothing else: the same report, standard error and exit status. The
// section names the material's Bravais type and lists the lattices within
// 3 degrees, the type itself among them and the triclinic lattice last.
TEST_P(Example, TheLatticeOptionAddsOnlyTheLatticeSection) {
  const fs::path deck = kExamples / (GetParam() + ".deck");
  ScratchDir dir;
  const RunResult plain = runBinary(dir.path(), "\n\n", {deck.string(), "report.txt"}, "report.txt");
  const RunResult r = runBinary(dir.path(), "\n\n", {"--lattice", deck.string(), "report.txt"}, "report.txt");
  EXPECT_EQ(r.status, plain.status);
  EXPECT_EQ(r.diagnostics, plain.diagnostics);
  EXPECT_TRUE(r.report == slurp(kExamples / (GetParam() + ".report")));
  ASSERT_TRUE(r.console.starts_with(plain.console)) << r.console;
  const std::string section = r.console.substr(plain.console.size());
  const std::string type = bravaisTypeOf(GetParam());
  EXPECT_TRUE(section.starts_with("LATTICE OF THE DECK'S CELL AND CENTRING WITHIN ITS ERRORS\nBravais type " + type +
                                  " ("))
      << section;
  std::string row = "\n  ";  // the type's own row of the table
  row += type;
  row += ' ';
  EXPECT_NE(section.find(row), std::string::npos) << section;
  EXPECT_NE(section.find("\n  aP    0.0000    0.00     yes "), std::string::npos) << section;
  EXPECT_TRUE(section.ends_with("\n")) << section;
}

INSTANTIATE_TEST_SUITE_P(Gallery, Example, ::testing::ValuesIn(namesWithExtension(".deck")),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                           return name;
                         });

TEST(ExampleGallery, EveryReportHasItsDeckAndTheGalleryIsFound) {
  const auto decks = namesWithExtension(".deck");
  // An empty list would let the parameterised test above pass without running.
  ASSERT_FALSE(decks.empty()) << "no decks in " << kExamples;
  EXPECT_TRUE(std::binary_search(decks.begin(), decks.end(), "silicon"));
  EXPECT_TRUE(std::binary_search(decks.begin(), decks.end(), "template"));
  for (const auto& report : namesWithExtension(".report"))
    EXPECT_TRUE(std::binary_search(decks.begin(), decks.end(), report)) << report << ".report has no deck";
}

// Regenerating the reports accepts whatever the program prints, so the
// crystallographic content is pinned separately: the number of proper
// rotations of each lattice, 24 (m-3m), 12 (6/mmm), 6 (-3m), 8 (4/mmm),
// 4 (mmm), 2 (2/m) and 1 (-1), found by the matrix multiplicity test.
TEST(ExampleGallery, MatrixTestFindsTheLatticeSymmetryOfEachMaterial) {
  const struct {
    const char* example;
    const char* record;
  } cases[] = {
      {"silicon", "24 MATRICES LEAVE THE CELL UNCHANGED"},          // cubic F
      {"sodium-chloride", "24 MATRICES LEAVE THE CELL UNCHANGED"},  // cubic F, range 2
      {"alpha-iron", "24 MATRICES LEAVE THE CELL UNCHANGED"},       // cubic I, on its Niggli cell
      {"magnesium", "12 MATRICES LEAVE THE CELL UNCHANGED"},        // hexagonal P
      {"quartz", "12 MATRICES LEAVE THE CELL UNCHANGED"},           // trigonal, hexagonal lattice
      {"corundum", " 6 MATRICES LEAVE THE CELL UNCHANGED"},         // rhombohedral axes
      {"rutile", " 8 MATRICES LEAVE THE CELL UNCHANGED"},           // tetragonal P, range 2
      {"zircon", " 8 MATRICES LEAVE THE CELL UNCHANGED"},           // tetragonal I
      {"alpha-uranium", " 4 MATRICES LEAVE THE CELL UNCHANGED"},    // orthorhombic C
      {"forsterite", " 4 MATRICES LEAVE THE CELL UNCHANGED"},       // orthorhombic P, range 2
      {"gypsum", " 2 MATRICES LEAVE THE CELL UNCHANGED"},           // monoclinic C
      {"kyanite", " 1 MATRICES LEAVE THE CELL UNCHANGED"},          // triclinic, range 2
      {"template", " 2 MATRICES LEAVE THE CELL UNCHANGED"},         // monoclinic P
  };
  for (const auto& c : cases) {
    const auto records = reportRecords(slurp(kExamples / (std::string(c.example) + ".report")));
    EXPECT_EQ(std::count(records.begin(), records.end(), c.record), 1) << c.example << ": no record [" << c.record << "]";
  }
}

namespace {

// --lattice on runs without a lattice, or that fail after the cell was
// read: the section says why there is none, or gives the lattice after the
// diagnostic's run, and the exit status, standard error and report are
// those of the run without the option.
TEST(LatticeOption, RunsThatAreRejectedFailOrFindNoDeck) {
  const std::string templateDeck = slurp(kExamples / "template.deck");
  std::vector<std::string> lines;
  std::istringstream in(templateDeck);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const auto with = [&](int line, size_t column, const std::string& text) {
    std::vector<std::string> l = lines;
    l[line - 1].replace(column - 1, text.size(), text);
    std::string out;
    for (const std::string& x : l) out += x + "\n";
    return out;
  };
  const struct {
    const char* what;
    std::string deck;  // "" for no deck at all
    std::string section;
  } cases[] = {
      {"a rejected cell", with(8, 11, "  0.500000"), "none: the cell was rejected as implausible\n"},
      {"a matrix range of 0, which fails", with(7, 70, "0"), "Bravais type mP (monoclinic, 2 rotations)"},
      {"no deck", "", "none: the run ended before the cell and its centring (deck lines 8 to 16) were read\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    if (!c.deck.empty()) dir.write("deck.txt", c.deck);
    const RunResult plain = runBinary(dir.path(), "\n\n", {"deck.txt", "report.txt"}, "report.txt");
    const RunResult r = runBinary(dir.path(), "\n\n", {"--lattice", "deck.txt", "report.txt"}, "report.txt");
    EXPECT_EQ(r.status, plain.status);
    EXPECT_EQ(r.diagnostics, plain.diagnostics);
    EXPECT_EQ(r.report, plain.report);
    const size_t at = r.console.find("LATTICE OF THE DECK'S CELL AND CENTRING WITHIN ITS ERRORS\n");
    ASSERT_NE(at, std::string::npos) << r.console;
    EXPECT_NE(r.console.find(c.section, at), std::string::npos) << r.console;
  }
}

}  // namespace
