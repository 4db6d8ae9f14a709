// The phase sequence: which sections a run writes, and in what order, for
// the switch values of the deck, with the run mode the driver derives from
// them (a deck 8 in switch 5 is the Buerger comparison mode) and whether
// they ask for the reduction.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cellan/deck.hpp"
#include "cellan/run.hpp"
#include "support/deck_builder.hpp"
#include "support/phase_run.hpp"
#include "support/run_helpers.hpp"

using namespace cellan::testing;

namespace {

// The record that opens or closes each section, and its short name.
struct Marker {
  const char* record;
  const char* name;
};
const Marker kMarkers[] = {
    {" CELL PARAMETERS IN RECIPROCAL SPACE", "metric"},
    {"   >>>  MULTIPLICITY TEST   <<<", "reflections"},
    {" UNIT CELL TRANSFORMATION BY THE FOLLOWING MATRIX :", "user matrix"},
    {"  >>>  MATRIX MULTIPLICITY TEST <<<", "matrix test"},
    {" THE CALCULATION OF THE MATRIX MULTIPLICITY NEEDS ", "deferred"},
    {" UNIT CELL PARAMETERS OF THE NON REDUCED PRIMITIVE CELL", "primitive"},
    {"   >>>  DETERMINATION OF THE NIGGLI CELL  <<<", "niggli"},
    {" RESULTS OF THE MATRIX MULTIPLICITY TEST ", "summary"},
    {"  >>> BUERGER  TEST <<<", "buerger"},
    {" RESULT OF THE  BUERGER TEST ", "buerger summary"},
    {" THE UNIT CELL PARAMETERS ARE IRRELEVANT ", "rejected"},
};

std::vector<std::string> sections(const std::string& report) {
  std::vector<std::string> out;
  for (const std::string& record : reportRecords(report)) {
    for (const Marker& m : kMarkers)
      if (record == m.record) out.push_back(m.name);
    // Each enumeration ends with its count; tell the matrices of the two
    // modes apart by the records they write per matrix.
    if (record.ends_with(" MATRICES HAVE BEEN TESTED")) out.push_back("enumeration");
  }
  return out;
}

// The integer matrices with entries -1, 0, 1 and determinant +1, counted
// directly.
int rangeOneMatrixCount() {
  int count = 0;
  for (int code = 0; code < 19683; ++code) {
    int m[9];
    for (int i = 0, c = code; i < 9; ++i, c /= 3) m[i] = c % 3 - 1;
    const int det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                    m[2] * (m[3] * m[7] - m[4] * m[6]);
    if (det == 1) ++count;
  }
  return count;
}

struct GateCase {
  const char* name;
  const char* switches;  // column 70 of lines 2 to 7
  const char* gamma;
  std::vector<std::string> sections;
  const char* perMatrixHeading;  // "cell", "axes", "both", or nullptr when no matrix is reported
  bool reductionWanted;          // by switch 4 or switch 5, before any deferral
  cellan::ComparisonMode comparison;  // of the matrix multiplicity test
};

void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }

class DriverGates : public ::testing::TestWithParam<GateCase> {};

TEST_P(DriverGates, SectionsInOrder) {
  const GateCase& c = GetParam();
  DeckBuilder builder;
  builder.withSwitches(c.switches);
  builder.angles[2] = c.gamma;

  // The comparison mode the driver derives from the switches as read.
  PhaseRun p(builder);
  const cellan::RunOptions options = cellan::readInputDeck(p.deck, p.report).options;
  const cellan::RunMode mode = cellan::runModeFromDeck(options);
  EXPECT_EQ(mode.comparison, c.comparison);
  EXPECT_EQ(cellan::reductionWanted(options), c.reductionWanted);

  const RunResult run = runDeck(deckText(builder));
  const std::string& report = run.report;
  EXPECT_EQ(run.status, 0) << run.diagnostics;
  EXPECT_EQ(withoutNotes(run.diagnostics), "");
  const auto found = sections(report);
  EXPECT_EQ(found, c.sections);
  // The reduction runs when the deck asks for it or the test is deferred to
  // the reduced cell, and then once.
  const bool deferred = std::count(found.begin(), found.end(), "deferred") == 1;
  const bool rejected = std::count(found.begin(), found.end(), "rejected") == 1;
  // The run starts from the deck's switches as they are, whatever switch 4
  // holds (8 and 5 included): the matrix test is deferred to the reduced
  // cell only when it runs with a range above 2 or an angle outside 30 to
  // 140 degrees, and the Buerger test runs only when switch 5 is 0.
  const std::string switches = c.switches;
  const float gamma = std::stof(c.gamma);
  const bool deferralDue = switches[2] == '0' && (switches[5] > '2' || gamma < 30.0f || gamma > 140.0f);
  EXPECT_EQ(deferred, !rejected && deferralDue);
  EXPECT_EQ(std::count(found.begin(), found.end(), "buerger"), !rejected && switches[4] == '0' ? 1 : 0);
  EXPECT_EQ(mode.buergerTest, switches[4] == '0');
  EXPECT_EQ(std::count(found.begin(), found.end(), "niggli"), !rejected && (c.reductionWanted || deferred) ? 1 : 0);
  // Every enumeration of these decks runs at range 1: the deck's range, or
  // range 1 on the reduced cell for a deferred test and the Buerger test.
  const std::string tested = std::to_string(rangeOneMatrixCount()) + " MATRICES HAVE BEEN TESTED";
  for (const std::string& record : reportRecords(report)) {
    if (record.ends_with(" MATRICES HAVE BEEN TESTED")) {
      EXPECT_TRUE(record.ends_with(" " + tested)) << record;
    }
  }
  const bool cellHeading = report.find(" THE FOLLOWING MATRIX LEAVE THE CELL UNCHANGED ") != std::string::npos;
  const bool axesHeading = report.find(" THE FOLLOWING MATRIX LEAVE THE AXES UNCHANGED ") != std::string::npos;
  const std::string expected = c.perMatrixHeading ? c.perMatrixHeading : "";
  EXPECT_EQ(cellHeading, expected == "cell" || expected == "both");
  EXPECT_EQ(axesHeading, expected == "axes" || expected == "both");
  EXPECT_NE(run.console.find("Stop - Program terminated.\n"), std::string::npos);
  // No separator after the last section: the report ends with its last record.
  const auto records = reportRecords(report);
  ASSERT_FALSE(records.empty());
  EXPECT_NE(records.back(), " " + std::string(78, '*') + " ");
}

using S = std::vector<std::string>;
constexpr cellan::ComparisonMode kMultiplicity = cellan::ComparisonMode::Multiplicity;
constexpr cellan::ComparisonMode kBuerger = cellan::ComparisonMode::Buerger;
const char* kRight = "90.000000";

INSTANTIATE_TEST_SUITE_P(
    RunDriver, DriverGates,
    ::testing::Values(
        // Every switch non-zero: the head and the cell metric, then the stop.
        GateCase{"AllSkipped", "111111", kRight, S{"metric"}, nullptr, false, kMultiplicity},
        // skipNiggli 0 from the deck: the reduction alone.
        GateCase{"ReductionOnly", "111011", kRight, S{"metric", "primitive", "niggli"}, nullptr, true, kMultiplicity},
        // Deck values 8, 5 and 1 in switch 4 skip the reduction like any non-zero.
        GateCase{"SkipNiggli8FromTheDeck", "111811", kRight, S{"metric"}, nullptr, false, kMultiplicity},
        GateCase{"SkipNiggli5FromTheDeck", "111511", kRight, S{"metric"}, nullptr, false, kMultiplicity},
        // Switch 5 at 0 asks for the reduction whatever switch 4 says, then
        // the Buerger test on the reduced cell, ending with its summary.
        GateCase{"BuergerForcesTheReduction",
                 "111101",
                 kRight,
                 S{"metric", "primitive", "niggli", "buerger", "enumeration", "buerger summary"},
                 "axes",
                 true, kMultiplicity},
        GateCase{"BuergerWithSkipNiggli8",
                 "111801",
                 kRight,
                 S{"metric", "primitive", "niggli", "buerger", "enumeration", "buerger summary"},
                 "axes",
                 true, kMultiplicity},
        // Matrix test on the input cell, range 1.
        GateCase{"MatrixTestOnly",
                 "110111",
                 kRight,
                 S{"metric", "matrix test", "enumeration", "summary"},
                 "cell",
                 false, kMultiplicity},
        // A deck 8 in switch 4 without a deferral: no reduction.
        GateCase{"SkipNiggli8WithoutDeferral",
                 "110811",
                 kRight,
                 S{"metric", "matrix test", "enumeration", "summary"},
                 "cell",
                 false, kMultiplicity},
        // Range 3: the notice, the reduction although switch 4 is 1, and the
        // test on the reduced cell once; the reduction is not repeated.
        GateCase{"DeferredByRange",
                 "110113",
                 kRight,
                 S{"metric", "matrix test", "deferred", "primitive", "niggli", "enumeration", "summary"},
                 "cell",
                 false, kMultiplicity},
        GateCase{"DeferredWithReductionAsked",
                 "110013",
                 kRight,
                 S{"metric", "matrix test", "deferred", "primitive", "niggli", "enumeration", "summary"},
                 "cell",
                 true, kMultiplicity},
        GateCase{"DeferredFromADeckValue8",
                 "110813",
                 kRight,
                 S{"metric", "matrix test", "deferred", "primitive", "niggli", "enumeration", "summary"},
                 "cell",
                 false, kMultiplicity},
        // Range 2 with an angle below 30 degrees: deferred exactly as range 3.
        GateCase{"DeferredByAngle",
                 "110112",
                 "29.990000",
                 S{"metric", "matrix test", "deferred", "primitive", "niggli", "enumeration", "summary"},
                 "cell",
                 false, kMultiplicity},
        GateCase{"DeferredByWideAngle",
                 "110111",
                 "140.010000",
                 S{"metric", "matrix test", "deferred", "primitive", "niggli", "enumeration", "summary"},
                 "cell",
                 false, kMultiplicity},
        // Deferred test and Buerger test: two enumerations on the reduced
        // cell, the normal summary first, then the Buerger one.
        GateCase{"DeferredThenBuerger",
                 "110103",
                 kRight,
                 S{"metric", "matrix test", "deferred", "primitive", "niggli", "enumeration", "summary", "buerger",
                   "enumeration", "buerger summary"},
                 "both",
                 true, kMultiplicity},
        // A deck 8 in switch 5: no Buerger test, but the matrix test runs in
        // Buerger mode, with the Buerger per-matrix records and summary.
        GateCase{"BuergerModeFromTheDeck",
                 "110181",
                 kRight,
                 S{"metric", "matrix test", "enumeration", "buerger summary"},
                 "axes",
                 false, kBuerger},
        // Every phase, range 1.
        GateCase{"Everything",
                 "000001",
                 kRight,
                 S{"metric", "reflections", "user matrix", "matrix test", "enumeration", "summary", "primitive",
                   "niggli", "buerger", "enumeration", "buerger summary"},
                 "both",
                 true, kMultiplicity},
        // A rejected cell stops after its two lines, whatever the switches.
        GateCase{"RejectedCellWithEverythingOn", "000000", "170.000015", S{"rejected"}, nullptr, true, kMultiplicity}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
