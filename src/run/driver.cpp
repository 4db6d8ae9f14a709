// The phase sequence with its gates and the two re-entries.
#include <optional>
#include <ostream>

#include "cellan/failure.hpp"
#include "cellan/failure_causes.hpp"
#include "cellan/geometry.hpp"
#include "cellan/lattice_notes.hpp"
#include "cellan/listing_notes.hpp"
#include "cellan/reduction.hpp"
#include "cellan/reflections.hpp"
#include "cellan/run.hpp"

namespace cellan {
namespace {

template <typename Phase>
auto inPhase(Run& run, const char* name, Phase phase) {
  run.phase = name;
  return phase();
}

// A phase whose arithmetic failure may have one known cause in the deck.
template <typename Phase>
auto inPhase(Run& run, const char* name, FailingStep step, const DeckHead& head, Phase phase) {
  try {
    return inPhase(run, name, phase);
  } catch (ArithmeticFailure& f) {
    f.deckCause = deckCauseOf(f, step, head);
    throw;
  }
}

// A deck that fails to read gets the notes of the lines read so far,
// the failing one included: a decimal comma, for one, shifts the fields
// after it into columns that hold no number.
template <typename Read>
auto readingTheDeck(Run& run, Read read) {
  try {
    return inPhase(run, "reading the deck", read);
  } catch (const FileFailure&) {
    run.notes.add(deckInputNotes(run.deck.lines(), DeckHead{}, nullptr));
    throw;
  }
}

constexpr std::int32_t kBuergerModeSwitch = 8;

}  // namespace

RunMode runModeFromDeck(const RunOptions& options) {
  RunMode mode;
  if (options.skipBuergerTest == kBuergerModeSwitch) mode.comparison = ComparisonMode::Buerger;
  return mode;
}

bool reductionWanted(const RunOptions& options) { return options.skipNiggli == 0 || options.skipBuergerTest == 0; }

void runAnalysis(Run& run) {
  ReportFile& report = run.report;
  RunSummary& summary = run.summary;
  inPhase(run, "connecting the files", [&] { connectFiles(run); });
  const DeckHead head = readingTheDeck(run, [&] { return readInputDeck(run.deck, report); });
  summary.head = head;
  if (!head.plausible) {
    run.notes.add(deckInputNotes(run.deck.lines(), head, nullptr));
    run.notes.add(rejectionNote(head.cell));
    summary.end = RunEnd::Rejected;
    stopRun(run);
    return;
  }
  const RunOptions& options = head.options;
  RunMode mode = runModeFromDeck(options);

  const CellGeometry geometry = inPhase(run, "the cell metric", FailingStep::CellMetric, head,
                                        [&] { return computeCellMetric(report, head.cell, head.errors); });
  summary.geometry = geometry;
  const DeckTail tail =
      readingTheDeck(run, [&] { return readCentringAndMatrix(run.deck, options.skipUserMatrix == 0); });
  summary.tail = tail;
  {
    // The note on a centring code outside 1 to 4 depends on switch 1 (the
    // reflection list turns the code into P for the sections after it), so
    // it is made here, and the deck notes are given the code as P.
    DeckTail noted = tail;
    if (noted.centring < kPrimitive || noted.centring > kFaceCentred) noted.centring = kPrimitive;
    run.notes.add(deckInputNotes(run.deck.lines(), head, &noted));
    if (auto note = centringCodeNote(tail.centring, options.skipReflectionList == 0)) run.notes.add(*note);
  }
  const CellMetric input =
      inPhase(run, "the cell metric", [&] { return metricOf(head.cell, CosineRule::OfStoredRadians); });

  std::int32_t centring = tail.centring;
  if (options.skipReflectionList == 0) {
    ReflectionList generated = inPhase(run, "generating the reflections", [&] {
      return generateReflections(report, geometry.reciprocal, head.listing, centring);
    });
    if (generated.cut)
      run.notes.add("the reflection list was cut at " + std::to_string(kReflectionCapacity) +
                    " reflections; raise the d threshold (deck line 13, columns 50-59) or lower the index limits "
                    "to list them all");
    else if (run.notesRead)
      if (auto note = indexLimitsNote(head.cell, head.listing, centringAfterListing(centring))) run.notes.add(*note);
    centring = centringAfterListing(centring);
    summary.reflections = inPhase(run, "listing the reflections", FailingStep::ReflectionListing, head, [&] {
      return listReflections(report, std::move(generated), head.listing.wavelength,
                             thetaWindow(head.listing.thetaError));
    });
  }
  if (options.skipUserMatrix == 0)
    summary.userMatrixCell =
        inPhase(run, "the user matrix", [&] { return applyUserMatrix(report, input, tail.userMatrix); });

  const MatchList matches = run.summaryRead ? MatchList::Kept : MatchList::NotKept;
  if (options.skipMatrixTest == 0) {
    summary.matrixTest = MatrixTestSummary{false, options.matrixRange, mode.comparison, std::nullopt};
    inPhase(run, "the matrix multiplicity test", FailingStep::MatrixTest, head, [&] {
      writeMatrixTestHeading(report);
      if (matrixTestIsDeferred(options.matrixRange, head.cell)) {
        writeDeferralNotice(report);
        mode.stage = ReductionStage::TestDeferred;
        summary.matrixTest->deferred = true;
        summary.matrixTest->range = kReducedCellRange;
      } else {
        summary.matrixTest->result =
            enumerateMatrices(report, {input, head.errors}, options.matrixRange, mode.comparison, matches);
        if (mode.comparison == ComparisonMode::Multiplicity && run.notesRead)
          if (auto note = countNote(summary.matrixTest->result->tally.cellPreservingCount, centring,
                                    options.matrixRange, false, head.cell, head.errors))
            run.notes.add(*note);
      }
    });
  }

  // The cell of every later section: the reduced one, once there is one.
  std::optional<ReducedCell> reduced;
  if (mode.stage == ReductionStage::TestDeferred || reductionWanted(options)) {
    const UnitCell primitive =
        inPhase(run, "the primitive cell", [&] { return makePrimitiveCell(report, input, centring); });
    summary.primitive = PrimitiveSummary{primitiveMatrixFor(centring), primitive};
    reduced = inPhase(run, "the Niggli reduction", [&] { return reduceToNiggli(report, primitive); });
    summary.niggli = reduced;
    if (run.notesRead)
      if (auto note = niggliNote(primitive, *reduced)) run.notes.add(*note);
    if (mode.stage == ReductionStage::TestDeferred) {
      mode.stage = ReductionStage::DeferredTestDone;
      summary.matrixTest->result = inPhase(
          run, "the matrix multiplicity test on the reduced cell", FailingStep::MatrixTestOnReducedCell, head, [&] {
            return enumerateMatrices(report, {reduced->metric, head.errors}, kReducedCellRange, mode.comparison,
                                     matches);
          });
      if (mode.comparison == ComparisonMode::Multiplicity && run.notesRead && summary.matrixTest->result)
        if (auto note = countNote(summary.matrixTest->result->tally.cellPreservingCount, centring,
                                  options.matrixRange, true, head.cell, head.errors))
          run.notes.add(*note);
    }
  }

  if (options.skipBuergerTest == 0) {
    report.writeRecord("('  >>> BUERGER  TEST <<<',/)");
    mode = {ReductionStage::BuergerRunning, ComparisonMode::Buerger};
    summary.buerger = inPhase(run, "the Buerger test", [&] {
      return enumerateMatrices(report, {reduced->metric, head.errors}, kReducedCellRange, mode.comparison, matches);
    });
  }
  stopRun(run);
}

}  // namespace cellan
