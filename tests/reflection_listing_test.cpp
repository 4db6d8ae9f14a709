// The listing: order by decreasing d, Bragg angles, equal-d groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>

#include "cellan/format.hpp"
#include "cellan/numeric.hpp"
#include "cellan/reflections.hpp"
#include "support/deck_builder.hpp"
#include "support/phase_run.hpp"
#include "support/run_helpers.hpp"

using namespace cellan;
using namespace cellan::testing;

namespace {

std::string pad(const std::string& v, size_t width) { return std::string(width - v.size(), ' ') + v; }

// (5X,I5,5X,I3,5X,I3,5X,I3,5X,F10.5,5X,F7.4), values given as printed.
std::string entry(const std::string& i, const std::string& h, const std::string& k, const std::string& l,
                  const std::string& d, const std::string& theta) {
  const std::string gap(5, ' ');
  return gap + pad(i, 5) + gap + pad(h, 3) + gap + pad(k, 3) + gap + pad(l, 3) + gap + pad(d, 10) + gap +
         pad(theta, 7);
}

std::string summary(const std::string& size, const std::string& group) {
  return pad(size, 3) + " H K L CORRESPOND  TO THE SAME D NUMBER " + pad(group, 3);
}

const std::string kStars = " " + std::string(78, '*') + " ";
const std::string kColumnHeading = "                 H       K       L          D          THETA";
constexpr size_t kSectionStart = 5 + 14;  // the head echo and the cell metric section

std::vector<std::string> heading(const std::string& sentence) {
  return {"", kStars, "", "   >>>  MULTIPLICITY TEST   <<<", "", sentence, "", kColumnHeading};
}

struct ListingCase {
  const char* name;
  std::array<int, 3> box;
  const char* dMin;
  const char* centring;
  const char* wavelength;
  const char* thetaError;
  std::vector<std::string> listing;  // the records after the column heading
  int status;
  const char* diagnostic;
};
void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.name; }

class ListingReport : public ::testing::TestWithParam<ListingCase> {};

TEST_P(ListingReport, RecordsStatusAndDiagnostic) {
  const ListingCase& c = GetParam();
  DeckBuilder builder;
  builder.withSwitches("011111");
  builder.limits = {std::to_string(c.box[0]), std::to_string(c.box[1]), std::to_string(c.box[2])};
  builder.dMin = c.dMin;
  builder.centring = c.centring;
  builder.wavelength = c.wavelength;
  builder.thetaError = c.thetaError;
  const RunResult r = runDeck(deckText(builder));

  auto expected = heading(std::string(c.centring) == "2" ? "  THE INITIAL UNIT CELL IS C CENTERED "
                                                         : "  THE INITIAL UNIT CELL IS PRIMITIVE ");
  expected.insert(expected.end(), c.listing.begin(), c.listing.end());
  const auto records = reportRecords(r.report);
  ASSERT_GE(records.size(), kSectionStart);
  EXPECT_EQ(std::vector<std::string>(records.begin() + kSectionStart, records.end()), expected);
  EXPECT_EQ(r.status, c.status);
  if (*c.diagnostic) {
    EXPECT_NE(r.diagnostics.find("arithmetic failure"), std::string::npos) << r.diagnostics;
    EXPECT_NE(r.diagnostics.find(c.diagnostic), std::string::npos) << r.diagnostics;
  } else {
    EXPECT_EQ(r.diagnostics, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Decks, ListingReport,
    ::testing::Values(
        ListingCase{"EmptyBox", {0, 0, 0}, "0.000000", "1", "1.540600", "0.0100", {}, 0, ""},
        ListingCase{"TwoGroups",
                    {2, 0, 0},
                    "0.000000",
                    "1",
                    "1.540600",
                    "0.0100",
                    {entry("1", "-1", "0", "0", "5.00000", "8.8623"), entry("2", "1", "0", "0", "5.00000", "8.8623"),
                     summary("2", "1"), "", entry("3", "-2", "0", "0", "2.50000", "17.9460"),
                     entry("4", "2", "0", "0", "2.50000", "17.9460")},
                    0,
                    ""},
        // Equal angles differ by 0, which is not below an error of 0.
        ListingCase{"ZeroThetaError",
                    {2, 0, 0},
                    "0.000000",
                    "1",
                    "1.540600",
                    "0.0000",
                    {entry("1", "-1", "0", "0", "5.00000", "8.8623"), summary("1", "1"), "",
                     entry("2", "1", "0", "0", "5.00000", "8.8623"), summary("1", "2"), "",
                     entry("3", "-2", "0", "0", "2.50000", "17.9460"), summary("1", "3"), "",
                     entry("4", "2", "0", "0", "2.50000", "17.9460")},
                    0,
                    ""},
        // Each step (9.08, then 9.58 degrees) is below the doubled error of
        // 10 degrees, so one group spans 18.7 degrees.
        ListingCase{"GroupChainsThroughNeighbours",
                    {3, 0, 0},
                    "0.000000",
                    "1",
                    "1.540600",
                    "5.0000",
                    {entry("1", "-1", "0", "0", "5.00000", "8.8623"), entry("2", "1", "0", "0", "5.00000", "8.8623"),
                     entry("3", "-2", "0", "0", "2.50000", "17.9460"), entry("4", "2", "0", "0", "2.50000", "17.9460"),
                     entry("5", "-3", "0", "0", "1.66667", "27.5279"), entry("6", "3", "0", "0", "1.66667", "27.5279")},
                    0,
                    ""},
        // Only the six axial reflections lie above 4 A: one group, no summary.
        ListingCase{"OneCommonD",
                    {1, 1, 1},
                    "4.000000",
                    "1",
                    "1.540600",
                    "0.0100",
                    {entry("1", "-1", "0", "0", "5.00000", "8.8623"), entry("2", "0", "-1", "0", "5.00000", "8.8623"),
                     entry("3", "0", "0", "-1", "5.00000", "8.8623"), entry("4", "0", "0", "1", "5.00000", "8.8623"),
                     entry("5", "0", "1", "0", "5.00000", "8.8623"), entry("6", "1", "0", "0", "5.00000", "8.8623")},
                    0,
                    ""},
        // 0 0 0 (d = 0) sorts as entry 5 and is skipped; the absent reflections
        // (d = -0.5) follow, the first compared with the angle 0 of entry 5.
        // cos gamma* is 4.4e-8, not 0, so d(-1 1 0) is one ulp above d(-1 -1 0)
        // and sorts first.
        ListingCase{"NegativeThreshold",
                    {1, 1, 0},
                    "-1.000000",
                    "2",
                    "0.100000",
                    "0.0100",
                    {entry("1", "-1", "1", "0", "3.53553", ".8103"), entry("2", "1", "-1", "0", "3.53553", ".8103"),
                     entry("3", "-1", "-1", "0", "3.53553", ".8103"), entry("4", "1", "1", "0", "3.53553", ".8103"),
                     entry("6", "-1", "0", "0", "-.50000", "-5.7392"), entry("7", "0", "-1", "0", "-.50000", "-5.7392"),
                     entry("8", "0", "1", "0", "-.50000", "-5.7392"), entry("9", "1", "0", "0", "-.50000", "-5.7392")},
                    0,
                    ""},
        // d(7 0 0) is below half the wavelength: no Bragg angle.
        ListingCase{"ArcSineFailure",
                    {7, 0, 0},
                    "0.000000",
                    "1",
                    "1.540600",
                    "0.0100",
                    {entry("1", "-1", "0", "0", "5.00000", "8.8623"), entry("2", "1", "0", "0", "5.00000", "8.8623"),
                     summary("2", "1"), "", entry("3", "-2", "0", "0", "2.50000", "17.9460"),
                     entry("4", "2", "0", "0", "2.50000", "17.9460"), summary("2", "2"), "",
                     entry("5", "-3", "0", "0", "1.66667", "27.5279"), entry("6", "3", "0", "0", "1.66667", "27.5279"),
                     summary("2", "3"), "", entry("7", "-4", "0", "0", "1.25000", "38.0421"),
                     entry("8", "4", "0", "0", "1.25000", "38.0421"), summary("2", "4"), "",
                     entry("9", "-5", "0", "0", "1.00000", "50.3808"), entry("10", "5", "0", "0", "1.00000", "50.3808"),
                     summary("2", "5"), "", entry("11", "-6", "0", "0", ".83333", "67.5721"),
                     entry("12", "6", "0", "0", ".83333", "67.5721")},
                    1,
                    "asin"}),
    [](const auto& info) { return std::string(info.param.name); });

ReflectionList tableOf(const std::vector<Reflection>& entries) {
  ReflectionList list;
  list.entries = entries;
  return list;
}

// The listing of a hand-made table, with the report holding nothing else;
// the deck's error on theta is 0.01 degrees.
std::vector<std::string> listTable(const std::vector<Reflection>& entries) {
  PhaseRun p;
  listReflections(p.report, tableOf(entries), 1.5406f, thetaWindow(0.01f));
  return p.records();
}

// 0 0 0 as a negative threshold keeps it: in the table, not listed.
Reflection origin(float d) {
  Reflection r{0, 0, 0, d};
  r.listed = false;
  return r;
}

TEST(ReflectionListing, OneEntryHasNoSummary) {
  EXPECT_EQ(listTable({{0, 0, 1, 5.0f}}), (std::vector<std::string>{entry("1", "0", "0", "1", "5.00000", "8.8623")}));
}

// Entry 1 is not listed, so entry 2 is compared with its angle 0 and opens
// a second group; the first, empty, group still gets its summary.
TEST(ReflectionListing, SkippedFirstEntryStillCountsAsAGroup) {
  EXPECT_EQ(listTable({{1, 0, 0, 5.0f}, origin(6.0f), {-1, 0, 0, 5.0f}}),
            (std::vector<std::string>{summary("1", "1"), "", entry("2", "1", "0", "0", "5.00000", "8.8623"),
                                      entry("3", "-1", "0", "0", "5.00000", "8.8623")}));
}

// A group of 1000 does not fit the I3 field of its summary.
TEST(ReflectionListing, OversizedGroupCountOverflowsItsField) {
  std::vector<Reflection> table(1000, Reflection{1, 0, 0, 5.0f});
  table.push_back({2, 0, 0, 2.5f});
  const auto records = listTable(table);
  ASSERT_EQ(records.size(), 1003u);
  EXPECT_EQ(records[1000], "*** H K L CORRESPOND  TO THE SAME D NUMBER   1");
  EXPECT_EQ(records[1001], "");
  EXPECT_EQ(records[1002], entry("1001", "2", "0", "0", "2.50000", "17.9460"));
}

// The order is that of the exchange sort by passes, which exchanges two
// neighbours when the second d is strictly greater. Written out literally
// here; the listing must agree on tables with many equal d, including the
// worst case for the passes.
void exchangeSortByPasses(std::vector<Reflection>& t) {
  int swaps = 0;
  do {
    swaps = 0;
    for (size_t i = 0; i + 1 < t.size(); ++i) {
      if (t[i + 1].d > t[i].d) {
        std::swap(t[i], t[i + 1]);
        ++swaps;
      }
    }
  } while (swaps != 0);
}

// The entries of a listing as written: number, h, k, l, d and theta of
// each entry record, summaries and blank records left out.
struct ListedEntry {
  int number, h, k, l;
  double d;
  std::string theta;  // the F7.4 field as printed
};

std::vector<ListedEntry> listedEntries(const std::vector<std::string>& records) {
  std::vector<ListedEntry> out;
  for (const std::string& record : records) {
    if (record.size() != 61 || record.compare(0, 5, "     ") != 0) continue;
    std::istringstream fields(record);
    ListedEntry e{};
    fields >> e.number >> e.h >> e.k >> e.l >> e.d;
    e.theta = record.substr(54);
    out.push_back(e);
  }
  return out;
}

// Random tables of up to 2000 entries with few distinct d, many ties, of
// both signs in some; h and k give each entry's place in the table as
// handed over (never 0 0 0, within the I3 fields of the records). Trial 0
// hands them over in increasing d, every pair out of order; every fourth
// trial from the third reads the same from either end, as the tables of
// index boxes do.
std::vector<std::vector<Reflection>> randomTables() {
  std::vector<std::vector<Reflection>> tables;
  std::mt19937 random(90125);
  for (int trial = 0; trial < 60; ++trial) {
    const int n = trial == 0 ? 2000 : std::uniform_int_distribution<int>(1, 2000)(random);
    const int distinct = trial % 3 == 0 ? 1 : std::uniform_int_distribution<int>(2, 40)(random);
    std::uniform_int_distribution<int> level(0, distinct - 1), index(-20, 20);
    std::vector<Reflection> table(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      Reflection& r = table[static_cast<size_t>(i)];
      r.h = 1 + i / 40;
      r.k = i % 40 - 20;
      r.l = index(random);
      const int v = trial == 0 ? 0 : level(random);
      const float sign = trial % 4 == 1 && v % 2 == 1 ? -1.0f : 1.0f;
      r.d = trial == 0 ? 1.0f + 0.001f * static_cast<float>(i) : sign * (1.0f + 0.25f * static_cast<float>(v));
    }
    if (trial % 4 == 2)
      for (int i = n / 2; i < n; ++i) table[static_cast<size_t>(i)].d = table[static_cast<size_t>(n - 1 - i)].d;
    tables.push_back(std::move(table));
  }
  return tables;
}

// Stable by decreasing d, each entry whole: h and k, its place in the table
// as handed over, must increase within a run of equal d.
TEST(ReflectionListing, OrderEqualsTheExchangeSortByPasses) {
  // -0 and +0 are the same d: the 0 0 0 entries, which are not listed, keep
  // their signs in table order around a negative d.
  {
    const std::vector<Reflection> table = {origin(-0.0f), {1, 0, 0, 5.0f}, origin(0.0f),
                                           origin(-0.0f), {0, 0, 1, -2.0f}, origin(0.0f)};
    std::vector<Reflection> expected = table;
    exchangeSortByPasses(expected);
    PhaseRun p;
    const ReflectionList listed = listReflections(p.report, tableOf(table), 0.5f, thetaWindow(0.01f));
    ASSERT_EQ(listed.count(), 6);
    for (size_t i = 0; i < expected.size(); ++i) {
      const Reflection& got = listed.entries[i];
      EXPECT_TRUE(got.h == expected[i].h && got.l == expected[i].l && got.d == expected[i].d &&
                  std::signbit(got.d) == std::signbit(expected[i].d) && got.listed == expected[i].listed)
          << "entry " << i + 1;
    }
  }
  auto place = [](int h, int k) { return (h - 1) * 40 + (k + 20); };
  int trial = 0;
  for (const std::vector<Reflection>& table : randomTables()) {
    SCOPED_TRACE("trial " + std::to_string(trial++));
    const int n = static_cast<int>(table.size());
    std::vector<Reflection> expected = table;
    exchangeSortByPasses(expected);

    PhaseRun p;
    const ReflectionList listed = listReflections(p.report, tableOf(table), 0.5f, thetaWindow(0.01f));
    const std::vector<ListedEntry> written = listedEntries(p.records());
    ASSERT_EQ(listed.count(), n);
    ASSERT_EQ(written.size(), static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      const Reflection& got = listed.entries[static_cast<size_t>(i)];
      const Reflection& want = expected[static_cast<size_t>(i)];
      const ListedEntry& record = written[static_cast<size_t>(i)];
      ASSERT_TRUE(got.h == want.h && got.k == want.k && got.l == want.l && got.d == want.d)
          << "entry " << i + 1 << ": got " << got.h << " " << got.d << " want " << want.h << " " << want.d;
      ASSERT_TRUE(record.number == i + 1 && record.h == want.h && record.k == want.k && record.l == want.l &&
                  std::fabs(record.d - want.d) <= 5e-6)
          << "record " << i + 1 << ": " << record.number << " " << record.h << " " << record.d << ", want " << want.h
          << " " << want.d;
      if (i > 0) {
        const ListedEntry& before = written[static_cast<size_t>(i - 1)];
        ASSERT_GE(before.d, record.d) << "entry " << i + 1;
        if (listed.entries[static_cast<size_t>(i - 1)].d == got.d) {
          ASSERT_LT(place(before.h, before.k), place(record.h, record.k)) << "entry " << i + 1;
        }
      }
    }
  }
}

// The listing converts a d once for the entries that share its bits. Each
// angle must be the one of the entry's own d converted alone (braggAngle,
// tested below against Bragg's law), however many entries share that d,
// and the record must print it.
TEST(ReflectionListing, EachAngleIsThatOfItsOwnD) {
  auto bits = [](float x) { return std::bit_cast<std::uint32_t>(x); };
  const float wavelength = 0.5f;
  for (const std::vector<Reflection>& table : randomTables()) {
    PhaseRun p;
    const ReflectionList listed = listReflections(p.report, tableOf(table), wavelength, thetaWindow(0.01f));
    const std::vector<ListedEntry> written = listedEntries(p.records());
    ASSERT_EQ(written.size(), table.size());
    for (size_t i = 0; i < written.size(); ++i) {
      const Reflection& r = listed.entries[i];
      const float alone = braggAngle(r.d, wavelength);
      ASSERT_EQ(bits(r.theta), bits(alone)) << "entry " << i + 1 << ", d " << r.d;
      ASSERT_EQ(written[i].theta, editReal(alone, 7, 4)) << "record " << i + 1;
    }
  }
}

// lambda = 2 d sin(theta) within the rounding of the stored floats, theta in
// degrees and not two-theta: silicon's 111 with Cu K-alpha1 lies at 14.22
// degrees, and a negative d gives a negative angle.
TEST(ReflectionListing, BraggAngleObeysBraggsLaw) {
  constexpr double kDegree = 3.14159265358979323846 / 180.0;
  for (const float wavelength : {1.540598f, 0.7107f, 0.1f, 0.001f})
    for (const float d : {3.1355f, 5.0f, 1.0f, 0.7701f, 100.0f, 0.0101f, 0.5f * 1.540598f, -0.5f})
      if (std::fabs(wavelength / (2.0 * d)) <= 1.0) {
        const double theta = braggAngle(d, wavelength);
        EXPECT_NEAR(2.0 * d * std::sin(theta * kDegree), wavelength, 4e-7 * wavelength) << d << " " << wavelength;
        EXPECT_EQ(theta < 0, d < 0);
      }
  EXPECT_NEAR(braggAngle(3.1355f, 1.540598f), 14.221, 0.001);
  EXPECT_EQ(braggAngle(0.5f * 1.540598f, 1.540598f), 90.0f);
}

// A box of 4912 reflections through the built program: the first 2000 are
// listed, one line on standard error says so, and the run ends normally.
TEST(ReflectionListing, FullTableIsListedAndTheCutIsReported) {
  DeckBuilder builder;
  builder.withSwitches("011111").withCell("20.000000", "20.000000", "20.000000", "90.000000", "90.000000", "90.000000");
  builder.limits = {"8", "8", "8"};
  builder.dMin = "0.000000";
  ScratchDir dir;
  dir.write("deck.txt", deckText(builder));
  const RunResult r = runBinary(dir.path(), "\n\n", {"deck.txt", "report.txt"}, "report.txt");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.console.find("Stop - Program terminated."), std::string::npos) << r.console;
  EXPECT_EQ(std::count(r.diagnostics.begin(), r.diagnostics.end(), '\n'), 1) << r.diagnostics;
  EXPECT_NE(r.diagnostics.find("cut at 2000 reflections"), std::string::npos) << r.diagnostics;

  const auto records = reportRecords(r.report);
  const size_t listingStart = kSectionStart + heading("").size();
  ASSERT_GT(records.size(), listingStart);
  int entries = 0;
  for (size_t i = listingStart; i < records.size(); ++i)
    if (records[i].size() == 61 && records[i].compare(0, 5, "     ") == 0) ++entries;
  EXPECT_EQ(entries, 2000);
  // Sorted by decreasing d: the largest d of the first 2000 in generation
  // order is that of -2 0 0 (h runs from -8 to -2 in those).
  EXPECT_EQ(records[listingStart], entry("1", "-2", "0", "0", "10.00000", "4.4179"));
  EXPECT_EQ(records.back().substr(0, 10), "      2000");
}

}  // namespace
