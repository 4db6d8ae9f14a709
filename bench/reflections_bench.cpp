// The reflection generation and listing against the cost of starting the
// program at all.
//
// GenerateWorstCase, GenerateFullTable, ListWorstCase: the generation and
// the listing of the worst-case whole run and of a full table.
// ListFullTable: sort, Bragg angles and records of 2000 reflections handed
// over in increasing d, the order that makes an exchange sort by passes do
// N - 1 passes and N(N - 1)/2 exchanges. FormatEntryRecord is one of its
// records alone. ExchangeSortByPasses is that quadratic sort on the same
// table, for comparison. The two process
// benchmarks fork and exec /bin/true and the built cellan on a deck whose cell
// is rejected after 12 lines (the shortest complete run).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cellan/files.hpp"
#include "program/file_connections.hpp"
#include "cellan/format.hpp"
#include "cellan/geometry.hpp"
#include "cellan/reflections.hpp"

extern char** environ;

namespace {

using cellan::Reflection;
using cellan::ReflectionList;

// The 2000 reflections a primitive 20 A cube keeps from the box 8 8 8, in
// increasing d.
std::vector<Reflection> worstCaseTable() {
  cellan::DeckFile deck;
  cellan::ReportFile report;
  cellan::connectReportFile(report, "/dev/null", deck);
  const cellan::UnitCell cell{20, 20, 20, 90, 90, 90};
  const cellan::CellGeometry geometry = cellan::computeCellMetric(report, cell, {});
  cellan::ListingLimits limits;
  limits.hMax = limits.kMax = limits.lMax = 8;
  const ReflectionList list = cellan::generateReflections(report, geometry.reciprocal, limits, cellan::kPrimitive);
  std::vector<Reflection> table(list.entries.begin(), list.entries.begin() + list.count());
  std::stable_sort(table.begin(), table.end(), [](const Reflection& x, const Reflection& y) { return x.d < y.d; });
  return table;
}

// The generation of the worst-case whole run (bench/worst_case.deck: the
// F cube of silicon, limits 9 9 9, d threshold 0.6) and of the full table
// (the primitive 20 A cube, limits 8 8 8, threshold 0: 2000 stored).
void generate(benchmark::State& bench, const cellan::UnitCell& cell, int limit, float dMin, std::int32_t centring) {
  cellan::DeckFile deck;
  cellan::ReportFile report;
  cellan::connectReportFile(report, "/dev/null", deck);
  const cellan::CellGeometry geometry = cellan::computeCellMetric(report, cell, {});
  cellan::ListingLimits limits;
  limits.hMax = limits.kMax = limits.lMax = limit;
  limits.dMin = dMin;
  std::int32_t stored = 0;
  for (auto _ : bench) {
    const ReflectionList list = cellan::generateReflections(report, geometry.reciprocal, limits, centring);
    report.flush();
    stored = list.count();
    benchmark::DoNotOptimize(list.entries.data());
  }
  bench.counters["reflections"] = static_cast<double>(stored);
}
void GenerateWorstCase(benchmark::State& bench) {
  generate(bench, {5.4307f, 5.4307f, 5.4307f, 90, 90, 90}, 9, 0.6f, cellan::kFaceCentred);
}
void GenerateFullTable(benchmark::State& bench) {
  generate(bench, {20, 20, 20, 90, 90, 90}, 8, 0.0f, cellan::kPrimitive);
}
BENCHMARK(GenerateWorstCase)->Unit(benchmark::kMicrosecond);
BENCHMARK(GenerateFullTable)->Unit(benchmark::kMicrosecond);

// The listing of the worst-case whole run: its table as generated.
void ListWorstCase(benchmark::State& bench) {
  cellan::DeckFile deck;
  cellan::ReportFile report;
  cellan::connectReportFile(report, "/dev/null", deck);
  const cellan::UnitCell cell{5.4307f, 5.4307f, 5.4307f, 90, 90, 90};
  const cellan::CellGeometry geometry = cellan::computeCellMetric(report, cell, {});
  cellan::ListingLimits limits;
  limits.hMax = limits.kMax = limits.lMax = 9;
  limits.dMin = 0.6f;
  const ReflectionList list = cellan::generateReflections(report, geometry.reciprocal, limits, cellan::kFaceCentred);
  const float window = cellan::thetaWindow(0.01f);
  for (auto _ : bench) {
    const ReflectionList listed = cellan::listReflections(report, list, 0.7107f, window);
    report.flush();
    benchmark::DoNotOptimize(listed.entries.data());
  }
  bench.counters["reflections"] = static_cast<double>(list.count());
}
BENCHMARK(ListWorstCase)->Unit(benchmark::kMicrosecond);

void ListFullTable(benchmark::State& bench) {
  const std::vector<Reflection> table = worstCaseTable();
  cellan::DeckFile deck;
  cellan::ReportFile report;
  cellan::connectReportFile(report, "/dev/null", deck);
  ReflectionList list;
  list.entries = table;
  const float window = cellan::thetaWindow(0.01f);
  // The table goes in by value: its copy is timed with the listing.
  for (auto _ : bench) {
    const ReflectionList listed = cellan::listReflections(report, list, 1.5406f, window);
    report.flush();
    benchmark::DoNotOptimize(listed.entries.data());
  }
  bench.counters["reflections"] = static_cast<double>(table.size());
}
BENCHMARK(ListFullTable)->Unit(benchmark::kMicrosecond);

// One entry record of the listing through the format notation, to tell how
// much of ListFullTable the 2000 records take.
void FormatEntryRecord(benchmark::State& bench) {
  std::int32_t i = 1;
  for (auto _ : bench) {
    auto records = cellan::formatRecords("(5X,I5,5X,I3,5X,I3,5X,I3,5X,F10.5,5X,F7.4)",
                                         {i, std::int32_t{-3}, std::int32_t{12}, std::int32_t{-7}, 1.234567f, 38.04213f});
    benchmark::DoNotOptimize(records.data());
    i = i % 2000 + 1;
  }
}
BENCHMARK(FormatEntryRecord)->Unit(benchmark::kNanosecond);

void ExchangeSortByPasses(benchmark::State& bench) {
  const std::vector<Reflection> table = worstCaseTable();
  std::vector<Reflection> t;
  long passes = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    t = table;
    bench.ResumeTiming();
    int swaps = 0;
    passes = 0;
    do {
      swaps = 0;
      ++passes;
      for (size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i + 1].d > t[i].d) {
          std::swap(t[i].h, t[i + 1].h);
          std::swap(t[i].k, t[i + 1].k);
          std::swap(t[i].l, t[i + 1].l);
          std::swap(t[i].d, t[i + 1].d);
          ++swaps;
        }
      }
    } while (swaps != 0);
    benchmark::DoNotOptimize(t.data());
  }
  bench.counters["passes"] = static_cast<double>(passes);
}
BENCHMARK(ExchangeSortByPasses)->Unit(benchmark::kMicrosecond);

// Starts `program` with `args`, standard input from `stdinPath`, output to
// /dev/null, in `dir`, and waits for it.
int spawnAndWait(const char* program, std::vector<std::string> args, const std::string& stdinPath,
                 const std::string& dir) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, stdinPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program));
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ) == 0) ::waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return status;
}

void ProcessStartTrue(benchmark::State& bench) {
  for (auto _ : bench) benchmark::DoNotOptimize(spawnAndWait("/bin/true", {}, "/dev/null", ""));
}
BENCHMARK(ProcessStartTrue)->Unit(benchmark::kMicrosecond)->UseRealTime();

void ProcessRejectedCell(benchmark::State& bench) {
  char pattern[] = "/tmp/cellan-bench-XXXXXX";
  const std::string dir = ::mkdtemp(pattern) ? pattern : "/tmp";
  {
    std::ofstream deck(dir + "/deck.txt");
    deck << "REJECTED CELL: A BELOW 1 ANGSTROM\n";
    for (int i = 0; i < 6; ++i) deck << std::string(69, ' ') << "1\n";
    deck << "CELL        0.500000            5.000000            5.000000\n"
            "ANGLES     90.000000           90.000000           90.000000\n"
            "ERRORS\n"
            "ERR ABC     0.010000            0.010000            0.010000\n"
            "ERR ANG     0.010000            0.010000            0.010000\n";
    std::ofstream answers(dir + "/answers.txt");
    answers << "\n\n";
  }
  int status = 0;
  for (auto _ : bench) status = spawnAndWait(CELLAN_BINARY, {"deck.txt", "report.txt"}, dir + "/answers.txt", dir);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) bench.SkipWithError("cellan did not stop normally");
  std::filesystem::remove_all(dir);
}
BENCHMARK(ProcessRejectedCell)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
