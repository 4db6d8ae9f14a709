// The JSON summary of the deck whose every matrix matches (range 2, errors
// of 90: 54,672 matrices in the matrix multiplicity test and 3,480 in the
// Buerger test, some 23 MB of JSON): the summary text alone, and the whole
// run with and without --json, in-process and as a process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fstream>
#include <memory>

#include "cellan/summary.hpp"
#include "program/program.hpp"
#include "run/run_state.hpp"

namespace {

const std::string kDeck = std::string(CELLAN_SOURCE_DIR) + "/tests/decks/regression/every_matrix_matches.deck";

// Owns a directory of its own under the system's temporary path: made by the constructor, removed
// with all it holds by the destructor. The benchmarks that name files put their report and JSON
// there.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cellan-summary-bench-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so it needs a writable string, and path_ can be
    // taken only after the call.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~Scratch() {
    // The overload with an error code reports a failed removal without throwing, which a
    // destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The directory is made at the first call and removed when the process exits normally, so the
// text-only benchmark, which never calls this, makes none.
const Scratch& scratch() {
  static Scratch s;
  return s;
}

// The run's summary, as the program hands it to the JSON writer.
cellan::RunSummary everyMatrixMatches() {
  std::ifstream file(kDeck, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  const std::string deck = bytes.str();
  std::string report, console;
  // The two console lines answer the file name prompts, but the names open nothing: the callbacks
  // connect the deck bytes read above and the string `report`. These strings are captured by
  // reference and must outlive the run.
  cellan::RunConnections connections{
      cellan::LineSource::ofText("deck\nreport\n"), cellan::TextSink(console),
      [&](cellan::DeckFile& d, const std::string& name) { d.connect(name, std::make_unique<cellan::DeckBytes>(deck)); },
      [&](cellan::ReportFile& r, const std::string& name, const cellan::DeckFile&) {
        r.connect(name, std::make_unique<cellan::ReportBytes>(report));
      },
      {},
      true,
      true};
  cellan::Run run(connections);
  cellan::runAnalysis(run);
  // The summary is copied out because `run` ends with this function. Deck lines, notes and lattice
  // are added to the copy afterwards; the lattice needs both head and tail and is left alone when
  // either is absent.
  cellan::RunSummary summary = run.summary;
  summary.deckLines = run.deck.lines();
  summary.notes = run.notes.texts();
  if (summary.head && summary.tail) summary.lattice = cellan::latticeOfDeck(*summary.head, *summary.tail);
  return summary;
}

void BM_SummaryJsonEveryMatrixMatches(benchmark::State& state) {
  // Filled once, before the loop, so that only the writing of the text is timed.
  const cellan::RunSummary summary = everyMatrixMatches();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = cellan::summaryJson(summary);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  // The summary does not change between iterations, so the size of the last text stands for each
  // of them.
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.counters["bytes"] = static_cast<double>(bytes);
}

void inProcess(benchmark::State& state, bool withJson) {
  std::vector<std::string> args = {kDeck, scratch().file("report.txt")};
  if (withJson) args.insert(args.begin(), {"--json", scratch().file("summary.json")});
  for (auto _ : state) {
    // Two empty lines answer the prompts. A run consumes the stream, so every iteration needs a
    // new one.
    std::istringstream in("\n\n");
    std::ostringstream out, err;
    if (cellan::runProgram(args, in, out, err) != 0) state.SkipWithError("the run failed");
  }
}

void asProcess(benchmark::State& state, bool withJson) {
  std::vector<std::string> args = {CELLAN_BINARY};
  if (withJson) args.insert(args.end(), {"--json", scratch().file("summary.json")});
  args.insert(args.end(), {kDeck, scratch().file("report.txt")});
  // These pointers lead into the strings of `args`, which must not be changed or resized from here
  // on.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto _ : state) {
    int answers[2];
    // Two bytes fit in the pipe's buffer, so writing before there is a reader process does not
    // block. Closing the write end before the fork leaves the child no copy of it, and its input
    // ends after the two lines.
    if (::pipe(answers) != 0 || ::write(answers[1], "\n\n", 2) != 2) state.SkipWithError("no pipe");
    ::close(answers[1]);
    // The child leaves by execv or _exit, neither of which runs static destructors, so the scratch
    // directory stays for the parent.
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(answers[0], 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(answers[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A failed execv shows up here as status 127, and a child killed by a signal fails WIFEXITED.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the process failed");
  }
}

void BM_EveryMatrixMatchesInProcess(benchmark::State& state) { inProcess(state, false); }
void BM_EveryMatrixMatchesInProcessJson(benchmark::State& state) { inProcess(state, true); }
void BM_EveryMatrixMatchesProcess(benchmark::State& state) { asProcess(state, false); }
void BM_EveryMatrixMatchesProcessJson(benchmark::State& state) { asProcess(state, true); }

}  // namespace

BENCHMARK(BM_SummaryJsonEveryMatrixMatches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EveryMatrixMatchesInProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EveryMatrixMatchesInProcessJson)->Unit(benchmark::kMillisecond);
// The work is done in a child, whose CPU time is not counted for the benchmark's own thread, so
// wall time has to be the measure.
BENCHMARK(BM_EveryMatrixMatchesProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EveryMatrixMatchesProcessJson)->Unit(benchmark::kMillisecond)->UseRealTime();
