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

}  // namespace

BENCHMARK(BM_EnumerateRange1Cube)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnumerateRange2Cube)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnumerateRange2Triclinic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnumerateRange1CubeBuerger)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiteralOdometerRange1Cube)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiteralOdometerRange2Cube)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BravaisLatticeCubicF)->Unit(benchmark::kMicrosecond);
