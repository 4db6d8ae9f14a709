// The phase sequence with its gates and the two re-entries steered by the
// values 8, 5 and 1 in skipNiggli and 8 in skipBuergerTest.
#include "cellan/run.hpp"

namespace cellan {
namespace {

template <typename Phase>
auto inPhase(Run& run, const char* name, Phase phase) {
  run.phase = name;
  return phase(run);
}

constexpr std::int32_t kDeferred = 8;
constexpr std::int32_t kDeferredDone = 5;
constexpr std::int32_t kBuergerRunning = 1;
constexpr std::int32_t kBuergerMode = 8;

}  // namespace

void writeSeparator(Run& run) {
  run.writeRecord("(80X)");
  run.writeRecord("(' ****************************************************************************** ')");
  run.writeRecord("(80X)");
}

void runAnalysis(Run& run) {
  RunOptions& options = run.state.options;
  inPhase(run, "connecting the files", connectFiles);
  if (!inPhase(run, "reading the deck", readInputDeck)) {
    stopRun(run);
    return;
  }
  inPhase(run, "the cell metric", computeCellMetric);
  inPhase(run, "reading the deck", readCentringAndMatrix);

  if (options.skipReflectionList == 0) {
    inPhase(run, "generating the reflections", generateReflections);
    inPhase(run, "listing the reflections", listReflections);
  }
  if (options.skipUserMatrix == 0) inPhase(run, "the user matrix", applyUserMatrix);

  bool deferred = false;
  if (options.skipMatrixTest == 0) deferred = inPhase(run, "the matrix multiplicity test", runMatrixTest);

  // A deferred test reduces the cell whatever the deck's skipNiggli says.
  if (deferred || options.skipNiggli == 0) {
    inPhase(run, "the primitive cell", makePrimitiveCell);
    inPhase(run, "the Niggli reduction", reduceToNiggli);
    if (options.skipNiggli == kDeferred) {
      options.skipNiggli = kDeferredDone;
      inPhase(run, "the matrix multiplicity test on the reduced cell", enumerateMatrices);
    }
  }

  if (options.skipBuergerTest == 0) {
    run.writeRecord("('  >>> BUERGER  TEST <<<',/)");
    options.skipBuergerTest = kBuergerMode;
    options.skipNiggli = kBuergerRunning;
    options.matrixRange = 1;
    inPhase(run, "the Buerger test", enumerateMatrices);
  }
  stopRun(run);
}

}  // namespace cellan
