// What the JSON summary costs on the worst-case deck (bench/worst_case.deck,
// every phase at matrix range 2, the longest report; argument 0) and on a
// gallery deck of the usual size (examples/quartz.deck; argument 1): the
// whole in-memory run with and without it, and its two parts alone, the
// lattice of the deck (latticeOfDeck) and the text (summaryJson) of a
// summary already filled, pretty (the --json file) and compact (the batch's
// lines and the Python module).
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "cellan/analyse.hpp"
#include "cellan/summary.hpp"
#include "run/run_state.hpp"

namespace {

const char* const kDecks[] = {"/bench/worst_case.deck", "/examples/quartz.deck"};

std::string deckText(int which) {
  std::ifstream in(std::string(CELLAN_SOURCE_DIR) + kDecks[which], std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void BM_Run(benchmark::State& state) {
  const cellan::RunInput in{deckText(static_cast<int>(state.range(0))), "deck.txt", "report.txt", true,
                            state.range(1) != 0};
  size_t bytes = 0;
  for (auto _ : state) {
    cellan::RunResult r = cellan::analyse(in);
    bytes = r.summary.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["summaryBytes"] = static_cast<double>(bytes);
}

// The run's summary as analyse() fills it.
cellan::RunSummary summaryOf(int which) {
    const std::string deck = deckText(which);
    std::string report, console;
    cellan::RunConnections connections{
        cellan::LineSource::ofText("deck.txt\nreport.txt\n"), cellan::TextSink(console),
        [&](cellan::DeckFile& d, const std::string& name) { d.connect(name, std::make_unique<cellan::DeckBytes>(deck)); },
        [&](cellan::ReportFile& f, const std::string& name, const cellan::DeckFile&) {
          f.connect(name, std::make_unique<cellan::ReportBytes>(report));
        },
        {}, true, true};
    cellan::Run run(connections);
    run.summaryRead = true;
    cellan::runAnalysis(run);
    cellan::RunSummary s = run.summary;
    s.deckLines = run.deck.lines();
    s.notes = run.notes.texts();
    s.lattice = cellan::latticeOfDeck(*s.head, *s.tail);
    return s;
}

void BM_SummaryLattice(benchmark::State& state) {
  const cellan::RunSummary s = summaryOf(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(cellan::latticeOfDeck(*s.head, *s.tail));
}

void BM_SummaryText(benchmark::State& state) {
  const cellan::RunSummary s = summaryOf(static_cast<int>(state.range(0)));
  const cellan::JsonLayout layout = state.range(1) != 0 ? cellan::JsonLayout::Compact : cellan::JsonLayout::Pretty;
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = cellan::summaryJson(s, layout);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["matchedMatrices"] =
      s.matrixTest && s.matrixTest->result ? static_cast<double>(s.matrixTest->result->tally.matches.size()) : 0;
}

}  // namespace

BENCHMARK(BM_Run)->ArgNames({"quartz", "summary"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SummaryLattice)->ArgName("quartz")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SummaryText)->ArgNames({"quartz", "compact"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);
