// The matrix enumeration alone, on a reference cell set up as the matrix
// multiplicity test leaves it, with the report going to /dev/null.
#include <benchmark/benchmark.h>

#include <cmath>
#include <sstream>

#include "cellan/numeric.hpp"
#include "cellan/run.hpp"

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

struct EnumerationRun {
  std::istringstream in;
  std::ostringstream out, err;
  Run run{{}, in, out, err};

  EnumerationRun(const BenchCell& c, int range, bool buergerMode) {
    RunState& s = run.state;
    s.cell = {c.a, c.b, c.c, degreesToRadians(c.alpha), degreesToRadians(c.beta), degreesToRadians(c.gamma)};
    s.cellAnglesDeg = {c.alpha, c.beta, c.gamma};
    s.cosAlpha = store(cos(widen(s.cell.alpha)));
    s.cosBeta = store(cos(widen(s.cell.beta)));
    s.cosGamma = store(cos(widen(s.cell.gamma)));
    s.toleranceErrors = {c.lengthError, c.lengthError, c.lengthError, c.angleError, c.angleError, c.angleError};
    s.options.matrixRange = range;
    s.options.skipBuergerTest = buergerMode ? 8 : 1;
    run.report.open("/dev/null", run.deck);
  }

  void once() {
    run.state.meanCellSums.fill(0.0f);  // the summary turns the sums into means in place
    enumerateMatrices(run);
  }
};

void enumerate(benchmark::State& state, const BenchCell& cell, int range, bool buergerMode) {
  EnumerationRun e(cell, range, buergerMode);
  for (auto _ : state) {
    e.once();
    benchmark::DoNotOptimize(e.run.state.matricesTested);
  }
  state.counters["tested"] = e.run.state.matricesTested;
}

void BM_EnumerateRange1Cube(benchmark::State& state) { enumerate(state, kCube, 1, false); }
void BM_EnumerateRange2Cube(benchmark::State& state) { enumerate(state, kCube, 2, false); }
void BM_EnumerateRange2Triclinic(benchmark::State& state) { enumerate(state, kTriclinic, 2, false); }
void BM_EnumerateRange1CubeBuerger(benchmark::State& state) { enumerate(state, kCube, 1, true); }

}  // namespace

BENCHMARK(BM_EnumerateRange1Cube)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnumerateRange2Cube)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnumerateRange2Triclinic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnumerateRange1CubeBuerger)->Unit(benchmark::kMicrosecond);
