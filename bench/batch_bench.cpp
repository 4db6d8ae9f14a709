// Cells per second in a batch (--cells): each cell's deck built and run
// through the library call with its JSON line, or with --lattice its
// lattice alone, on one thread and on every core. The cells are seeded, of
// every lattice system, as a --cells file would give them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "program/batch.hpp"

namespace {

std::vector<std::string> cellLines(size_t count) {
  std::mt19937 rng(20261225);
  std::uniform_real_distribution<double> length(3, 15), angle(70, 110);
  auto fixed = [](double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", x);
    return std::string(text);
  };
  std::vector<std::string> lines;
  for (size_t i = 0; i < count; ++i) {
    const double a = length(rng), b = length(rng), c = length(rng);
    switch (i % 7) {
      case 0: lines.push_back(fixed(a) + " " + fixed(a) + " " + fixed(a) + " 90 90 90 F"); break;
      case 1: lines.push_back(fixed(a) + " " + fixed(a) + " " + fixed(c) + " 90 90 120"); break;
      case 2: lines.push_back(fixed(a) + " " + fixed(a) + " " + fixed(c) + " 90 90 90 I"); break;
      case 3: lines.push_back(fixed(a) + " " + fixed(b) + " " + fixed(c) + " 90 90 90 C"); break;
      case 4: lines.push_back(fixed(a) + " " + fixed(b) + " " + fixed(c) + " 90 " + fixed(angle(rng)) + " 90"); break;
      case 5: lines.push_back(fixed(a) + " " + fixed(a) + " " + fixed(c) + " 90 90 120 R"); break;
      default:
        lines.push_back(fixed(a) + " " + fixed(b) + " " + fixed(c) + " " + fixed(angle(rng)) + " " + fixed(angle(rng)) +
                        " " + fixed(angle(rng)));
    }
  }
  return lines;
}

void runCells(benchmark::State& state, unsigned threads) {
  const cellan::BatchLines kind = state.range(1) != 0 ? cellan::BatchLines::Lattices : cellan::BatchLines::Summaries;
  const size_t count = static_cast<size_t>(state.range(0));
  const std::vector<std::string> lines = cellLines(count);
  // The lines go to /dev/null through a descriptor, as `cellan --cells F >
  // /dev/null` writes them: kept in memory instead, the writer's copies of
  // some 200 MB into a growing string would be the time measured.
  const int devNull = ::open("/dev/null", O_WRONLY);
  if (devNull < 0) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  for (auto _ : state) {
    std::vector<cellan::BatchItem> items(count);
    for (size_t i = 0; i < count; ++i) {
      items[i].file = "cells.txt";
      items[i].line = static_cast<long>(i + 1);
      items[i].text = lines[i];
    }
    cellan::TextSink out(devNull);
    benchmark::DoNotOptimize(cellan::runBatch(items, cellan::CellOverrides{}, kind, threads, out, nullptr));
  }
  ::close(devNull);
  state.counters["cells/s"] = benchmark::Counter(static_cast<double>(count) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_BatchOneThread(benchmark::State& state) { runCells(state, 1); }
void BM_BatchAllCores(benchmark::State& state) { runCells(state, 0); }

// Second argument: 0 for the summaries (--cells), 1 for the lattices alone
// (--cells with --lattice).
BENCHMARK(BM_BatchOneThread)
    ->ArgNames({"cells", "latticeOnly"})
    ->ArgsProduct({{2000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BatchAllCores)
    ->ArgNames({"cells", "latticeOnly"})
    ->ArgsProduct({{20000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
