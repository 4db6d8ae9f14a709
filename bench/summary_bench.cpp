// What the JSON summary costs on the worst-case deck (bench/worst_case.deck,
// every phase at matrix range 2, the longest report): the whole in-memory
// run with and without it, and its two parts alone, the lattice of the deck
// (latticeOfDeck) and the text (summaryJson) of a summary already filled.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "cellan/analyse.hpp"
#include "cellan/summary.hpp"
#include "run/run_state.hpp"

namespace {

std::string worstCaseDeck() {
  std::ifstream in(CELLAN_SOURCE_DIR "/bench/worst_case.deck", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

cellan::RunInput input(bool summary) { return {worstCaseDeck(), "deck.txt", "report.txt", true, summary}; }

void BM_WorstCaseRun(benchmark::State& state) {
  const cellan::RunInput in = input(state.range(0) != 0);
  size_t bytes = 0;
  for (auto _ : state) {
    cellan::RunResult r = cellan::analyse(in);
    bytes = r.summary.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["summaryBytes"] = static_cast<double>(bytes);
}

// The run's summary as analyse() fills it, kept for the parts below.
const cellan::RunSummary& worstCaseSummary() {
  static const cellan::RunSummary summary = [] {
    const std::string deck = worstCaseDeck();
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
  }();
  return summary;
}

void BM_WorstCaseSummaryLattice(benchmark::State& state) {
  const cellan::RunSummary& s = worstCaseSummary();
  for (auto _ : state) benchmark::DoNotOptimize(cellan::latticeOfDeck(*s.head, *s.tail));
}

void BM_WorstCaseSummaryText(benchmark::State& state) {
  const cellan::RunSummary& s = worstCaseSummary();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = cellan::summaryJson(s);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["matchedMatrices"] =
      s.matrixTest && s.matrixTest->result ? static_cast<double>(s.matrixTest->result->tally.matches.size()) : 0;
}

}  // namespace

BENCHMARK(BM_WorstCaseRun)->ArgName("summary")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorstCaseSummaryLattice)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorstCaseSummaryText)->Unit(benchmark::kMicrosecond);
