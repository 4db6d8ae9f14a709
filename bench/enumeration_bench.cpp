// The matrix enumeration alone, on a reference cell as the matrix
// multiplicity test hands it on, with the report going to /dev/null: the
// production enumeration beside the literal odometer it must equal. And the
// double-precision lattice that the note on a centred deck's count asks for
// after it, on the F cube of the worst-case deck.
#include <benchmark/benchmark.h>

#include <optional>

#include "cellan/files.hpp"
#include "program/file_connections.hpp"
#include "cellan/geometry.hpp"
#include "cellan/lattice/bravais.hpp"
#include "cellan/lattice_symmetry.hpp"
#include "support/literal_odometer.hpp"

namespace {

using namespace cellan;

struct BenchCell {
  float a, b, c, alpha, beta, gamma;  // degrees
  float lengthError, angleError;
};

// The cube of the test decks (24 matching matrices, the most report
// records) and a triclinic cell (only the identity matches).
constexpr BenchCell kCube{5, 5, 5, 90, 90, 90, 0.01f, 0.01f};
constexpr BenchCell kTriclinic{5, 5.5f, 6, 112, 113, 114, 0.01f, 0.01f};

SymmetryReference referenceOf(const BenchCell& c) {
  return {metricOf({c.a, c.b, c.c, c.alpha, c.beta, c.gamma}, CosineRule::OfStoredRadians),
          {c.lengthError, c.lengthError, c.lengthError, c.angleError, c.angleError, c.angleError}};
}

enum class Path { Production, LiteralOdometer };

void enumerate(benchmark::State& state, const BenchCell& cell, int range, ComparisonMode mode, Path path) {
  DeckFile deck;
  ReportFile report;
  cellan::connectReportFile(report, "/dev/null", deck);
  const SymmetryReference reference = referenceOf(cell);
  SymmetryResult result;
  for (auto _ : state) {
    if (path == Path::Production) {
      result = enumerateMatrices(report, reference, range, mode);
    } else {
      SymmetryTally tally;
      result = testing::literalEnumeration(report, reference, range, mode, tally);
    }
    benchmark::DoNotOptimize(result);
  }
  state.counters["tested"] = result.tally.matricesTested;
}

constexpr auto kMultiplicity = ComparisonMode::Multiplicity;
constexpr auto kBuerger = ComparisonMode::Buerger;
constexpr auto kProduction = Path::Production;
constexpr auto kLiteral = Path::LiteralOdometer;

void BM_EnumerateRange1Cube(benchmark::State& s) { enumerate(s, kCube, 1, kMultiplicity, kProduction); }
void BM_EnumerateRange2Cube(benchmark::State& s) { enumerate(s, kCube, 2, kMultiplicity, kProduction); }
void BM_EnumerateRange2Triclinic(benchmark::State& s) { enumerate(s, kTriclinic, 2, kMultiplicity, kProduction); }
void BM_EnumerateRange1CubeBuerger(benchmark::State& s) { enumerate(s, kCube, 1, kBuerger, kProduction); }
void BM_LiteralOdometerRange1Cube(benchmark::State& s) { enumerate(s, kCube, 1, kMultiplicity, kLiteral); }
void BM_LiteralOdometerRange2Cube(benchmark::State& s) { enumerate(s, kCube, 2, kMultiplicity, kLiteral); }

// Silicon's F cube with the errors of bench/worst_case.deck, the deck's
// single-precision values widened as the note widens them: all 24 matched
// matrices form the group.
void BM_BravaisLatticeCubicF(benchmark::State& state) {
  const lattice::TolerantCell cell{5.4307f, 5.4307f, 5.4307f, 90.0f, 90.0f, 90.0f};
  const lattice::TolerantErrors errors{0.001f, 0.001f, 0.001f, 0.05f, 0.05f, 0.05f};
  std::optional<lattice::BravaisLattice> found;
  for (auto _ : state) {
    found = lattice::bravaisLatticeOf(cell, Centring::F, errors);
    benchmark::DoNotOptimize(found);
  }
  state.counters["rotations"] = found ? static_cast<double>(found->rotations.rotations.size()) : 0;
}

// One cell of each Bravais type as decks give them (conventional cells,
// slightly off their symmetry, single-precision values widened), with
// errors of 0.1% on the lengths and 0.1 degree on the angles: the time of
// a cell of the typical mix, per cell. With answerOnly, as the doors that
// give the answer without its candidates call it (no matrix-test count, no
// rows below the answer's symmetry).
void BM_BravaisLatticeMix(benchmark::State& state) {
  const bool answerOnly = state.range(0) != 0;
  const lattice::MatchCount count = answerOnly ? lattice::MatchCount::NotFormed : lattice::MatchCount::Formed;
  const lattice::CandidateRows rows = answerOnly ? lattice::CandidateRows::ToAnswer : lattice::CandidateRows::All;
  struct Case {
    lattice::TolerantCell cell;
    Centring centring;
  };
  static const Case kCases[] = {
      {{5.1f, 6.2f, 7.3f, 81.0f, 97.0f, 103.0f}, Centring::P},            // aP
      {{5.01f, 6.02f, 7.03f, 90.01f, 101.5f, 89.99f}, Centring::P},       // mP
      {{9.8f, 5.6f, 7.3f, 90.0f, 112.4f, 90.02f}, Centring::C},           // mC
      {{4.75f, 5.98f, 10.19f, 90.01f, 89.99f, 90.0f}, Centring::P},       // oP
      {{6.1f, 9.3f, 5.2f, 90.0f, 90.02f, 90.0f}, Centring::C},            // oC
      {{4.2f, 6.9f, 8.8f, 89.98f, 90.0f, 90.01f}, Centring::I},           // oI
      {{5.8f, 7.7f, 9.9f, 90.0f, 90.0f, 90.0f}, Centring::F},             // oF
      {{4.6f, 4.6004f, 2.96f, 90.0f, 90.01f, 90.0f}, Centring::P},        // tP
      {{3.8f, 3.8f, 12.1f, 90.0f, 90.0f, 89.99f}, Centring::I},           // tI
      {{3.2f, 3.2f, 5.2f, 90.0f, 90.0f, 120.01f}, Centring::P},           // hP
      {{5.13f, 5.1302f, 5.13f, 55.28f, 55.29f, 55.28f}, Centring::P},     // hR
      {{4.0f, 4.0002f, 4.0f, 90.0f, 90.01f, 90.0f}, Centring::P},         // cP
      {{2.87f, 2.87f, 2.8701f, 90.0f, 90.0f, 90.0f}, Centring::I},        // cI
      {{5.4307f, 5.4307f, 5.4307f, 90.0f, 90.0f, 90.0f}, Centring::F},    // cF
  };
  const auto errorsOf = [](const lattice::TolerantCell& c) {
    return lattice::TolerantErrors{1e-3 * c.a, 1e-3 * c.b, 1e-3 * c.c, 0.1, 0.1, 0.1};
  };
  int found = 0;
  for (auto _ : state)
    for (const Case& c : kCases) {
      const std::optional<lattice::BravaisLattice> l = lattice::bravaisLatticeOf(c.cell, c.centring, errorsOf(c.cell), count, rows);
      found += l ? 1 : 0;
      benchmark::DoNotOptimize(l);
    }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(kCases)));
  state.counters["us_per_cell"] = benchmark::Counter(static_cast<double>(state.iterations() * std::size(kCases)),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                     benchmark::Counter::kIs1000);
  state.counters["found"] = found > 0 ? 1 : 0;
}

}  // namespace

BENCHMARK(BM_EnumerateRange1Cube)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnumerateRange2Cube)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnumerateRange2Triclinic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnumerateRange1CubeBuerger)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiteralOdometerRange1Cube)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiteralOdometerRange2Cube)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BravaisLatticeCubicF)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BravaisLatticeMix)->ArgName("answerOnly")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
