// The phase sequence with its gates: the matrix test deferred to the
// reduced cell, and the Buerger test on the reduced cell.
#include <optional>
#include <ostream>

#include "cellan/deck_layout.hpp"
#include "cellan/failure.hpp"
#include "cellan/failure_causes.hpp"
#include "cellan/geometry.hpp"
#include "cellan/lattice_notes.hpp"
#include "cellan/listing_notes.hpp"
#include "cellan/reduction.hpp"
#include "cellan/reflections.hpp"
#include "cellan/run.hpp"
#include "run_state.hpp"

namespace cellan {
namespace {

// The phases of a run, each under the name its failure's diagnostic gives.
// A failure carries the name of the phase it ended as it leaves it; the
// closing of the files after the last phase belongs to that phase.
class Phases {
 public:
  template <typename Phase>
  auto operator()(const char* name, Phase phase) {
    last_ = name;
    try {
      return phase();
    } catch (FileFailure& f) {
      if (*f.phase == '\0') f.phase = name;
      throw;
    } catch (ArithmeticFailure& f) {
      if (*f.phase == '\0') f.phase = name;
      throw;
    }
  }

  // A phase whose arithmetic failure may have one known cause in the deck.
  template <typename Phase>
  auto operator()(const char* name, FailingStep step, const DeckHead& head, Phase phase) {
    return (*this)(name, [&] {
      try {
        return phase();
      } catch (ArithmeticFailure& f) {
        f.deckCause = deckCauseOf(f, step, head);
        throw;
      }
    });
  }

  template <typename Phase>
  auto lastOne(Phase phase) {
    return (*this)(last_, phase);
  }

 private:
  const char* last_ = "";
};

// A deck that fails to read gets the notes of the lines read so far,
// the failing one included: a decimal comma, for one, shifts the fields
// after it into columns that hold no number.
template <typename Read>
auto readingTheDeck(Run& run, Phases& phases, Read read) {
  try {
    return phases("reading the deck", read);
  } catch (const FileFailure&) {
    run.notes.add(deckInputNotes(run.deck.lines(), DeckHead{}));
    throw;
  }
}

constexpr std::int32_t kBuergerModeSwitch = 8;
constexpr std::int32_t kBuergerTestSwitch = 0;

}  // namespace

RunMode runModeFromDeck(const RunOptions& options) {
  RunMode mode;
  if (options.skipBuergerTest == kBuergerModeSwitch) mode.comparison = ComparisonMode::Buerger;
  mode.buergerTest = options.skipBuergerTest == kBuergerTestSwitch;
  return mode;
}

bool reductionWanted(const RunOptions& options) {
  return options.skipNiggli == 0 || runModeFromDeck(options).buergerTest;
}

void runAnalysis(Run& run) {
  ReportFile& report = run.report;
  RunSummary& summary = run.summary;
  Phases phases;
  phases("connecting the files", [&] { connectFiles(run); });
  const DeckHead head = readingTheDeck(run, phases, [&] { return readInputDeck(run.deck, report); });
  summary.head = head;
  if (!head.plausible) {
    run.notes.add(deckInputNotes(run.deck.lines(), head));
    run.notes.add(rejectionNote(head.cell));
    summary.end = RunEnd::Rejected;
    phases.lastOne([&] { stopRun(run); });
    return;
  }
  const RunOptions& options = head.options;
  const RunMode mode = runModeFromDeck(options);

  const CellGeometry geometry = phases("the cell metric", FailingStep::CellMetric, head,
                                       [&] { return computeCellMetric(report, head.cell, head.errors); });
  summary.geometry = geometry;
  const DeckTail tail =
      readingTheDeck(run, phases, [&] { return readCentringAndMatrix(run.deck, options.skipUserMatrix == 0); });
  summary.tail = tail;
  run.notes.add(deckInputNotes(run.deck.lines(), head));
  // The note on a centring code outside 1 to 4 depends on switch 1: the
  // reflection list turns the code into P for the sections after it.
  if (auto note = centringCodeNote(tail.centring, options.skipReflectionList == 0)) run.notes.add(*note);
  const CellMetric input =
      phases("the cell metric", [&] { return metricOf(head.cell, CosineRule::OfStoredRadians); });

  // The centring of the later phases: the deck's code, or P for a code
  // outside 1 to 4 once the listing has run.
  const std::int32_t centring =
      options.skipReflectionList == 0 ? centringAfterListing(tail.centring) : tail.centring;
  if (options.skipReflectionList == 0) {
    ReflectionList generated = phases("generating the reflections", [&] {
      return generateReflections(report, geometry.reciprocal, head.listing, tail.centring);
    });
    if (generated.cut)
      run.notes.add("the reflection list was cut at " + std::to_string(kReflectionCapacity) +
                    " reflections; raise the d threshold (deck " + placeText(deckField("dMin")) +
                    ") or lower the index limits to list them all");
    else if (run.notesRead)
      if (auto note = indexLimitsNote(head.cell, head.listing, centring)) run.notes.add(*note);
    summary.reflections = phases("listing the reflections", FailingStep::ReflectionListing, head, [&] {
      return listReflections(report, std::move(generated), head.listing.wavelength,
                             thetaWindow(head.listing.thetaError));
    });
  }
  if (options.skipUserMatrix == 0)
    summary.userMatrixCell =
        phases("the user matrix", [&] { return applyUserMatrix(report, input, tail.userMatrix); });

  const MatchList matches = run.summaryRead ? MatchList::Kept : MatchList::NotKept;
  // A deferred matrix test waits for the reduced cell.
  bool testDeferred = false;
  if (options.skipMatrixTest == 0) {
    summary.matrixTest = MatrixTestSummary{false, options.matrixRange, mode.comparison, std::nullopt};
    phases("the matrix multiplicity test", FailingStep::MatrixTest, head, [&] {
      writeMatrixTestHeading(report);
      if (matrixTestIsDeferred(options.matrixRange, head.cell)) {
        writeDeferralNotice(report);
        testDeferred = true;
        summary.matrixTest->deferred = true;
        summary.matrixTest->range = kReducedCellRange;
      } else {
        summary.matrixTest->result =
            enumerateMatrices(report, {input, head.errors}, options.matrixRange, mode.comparison, matches);
        if (mode.comparison == ComparisonMode::Multiplicity && run.notesRead)
          if (auto note = countNote(summary.matrixTest->result->tally.cellPreservingCount, centring,
                                    options.matrixRange, false, head.cell, head.errors, latticeOfRun(run)))
            run.notes.add(*note);
      }
    });
  }

  // The cell of every later section: the reduced one, once there is one.
  std::optional<ReducedCell> reduced;
  if (testDeferred || reductionWanted(options)) {
    const UnitCell primitive =
        phases("the primitive cell", [&] { return makePrimitiveCell(report, input, centring); });
    summary.primitive = PrimitiveSummary{primitiveMatrixFor(centring), primitive};
    reduced = phases("the Niggli reduction", [&] { return reduceToNiggli(report, primitive); });
    summary.niggli = reduced;
    if (run.notesRead)
      if (auto note = niggliNote(primitive, *reduced)) run.notes.add(*note);
    if (testDeferred) {
      summary.matrixTest->result = phases(
          "the matrix multiplicity test on the reduced cell", FailingStep::MatrixTestOnReducedCell, head, [&] {
            return enumerateMatrices(report, {reduced->metric, head.errors}, kReducedCellRange, mode.comparison,
                                     matches);
          });
      if (mode.comparison == ComparisonMode::Multiplicity && run.notesRead && summary.matrixTest->result)
        if (auto note = countNote(summary.matrixTest->result->tally.cellPreservingCount, centring,
                                  options.matrixRange, true, head.cell, head.errors, latticeOfRun(run)))
          run.notes.add(*note);
    }
  }

  if (mode.buergerTest) {
    phases.lastOne([&] { report.writeRecord("('  >>> BUERGER  TEST <<<',/)"); });
    summary.buerger = phases("the Buerger test", [&] {
      return enumerateMatrices(report, {reduced->metric, head.errors}, kReducedCellRange, ComparisonMode::Buerger,
                               matches);
    });
  }
  phases.lastOne([&] { stopRun(run); });
}

}  // namespace cellan
