/*
 * Traces an arithmetic failure back to deck values that explain it. The phase wrapper in the
 * driver calls deckCauseOf while the exception is in flight and stores the text in it before
 * rethrowing. The failing step and the failed operation select a candidate cause, and the deck's
 * own numbers must then confirm it, except in the final matrix-test case, which is reached by
 * elimination.
 */
#include "cellan/failure_causes.hpp"

#include <cmath>
#include <numbers>

#include "cellan/deck_layout.hpp"
#include "cellan/notes.hpp"

namespace cellan {
namespace {

// sin S sin(S - alpha) sin(S - beta) sin(S - gamma), the volume's radicand
// per (2abc)^2, in double: at or below zero the three angles span no cell.
bool anglesSpanNoCell(const UnitCell& c) {
  const double r = std::numbers::pi / 180;
  const double alpha = c.alpha * r, beta = c.beta * r, gamma = c.gamma * r;
  const double S = (alpha + beta + gamma) / 2;
  // For 30, 40 and 80 degrees S is 75, so S - gamma is -5: that one negative sine makes the
  // product negative, as 80 exceeds 30 + 40.
  return std::sin(S) * std::sin(S - alpha) * std::sin(S - beta) * std::sin(S - gamma) <= 0;
}

}  // namespace

std::string deckCauseOf(const ArithmeticFailure& f, FailingStep step, const DeckHead& head) {
  const UnitCell& c = head.cell;
  const ListingLimits& l = head.listing;
  if (step == FailingStep::CellMetric && f.function == "sqrt" && anglesSpanNoCell(c))
    return linesText(deckField("alpha"), deckField("gamma")) +
           ": the angles alpha, beta, gamma = " + noteNumber(c.alpha) + ", " + noteNumber(c.beta) + ", " +
           noteNumber(c.gamma) +
           " degrees describe no cell (each angle must be less than the sum of the other two, and the three less "
           "than 360 degrees together)";
  // Bragg's law needs wavelength / (2d) to be at most 1. With wavelength 1.5 and dMin 0.7, 1.4 <
  // 1.5 holds, and the advice is at least 0.75.
  if (step == FailingStep::ReflectionListing && f.function == "asin" &&
      static_cast<double>(l.dMin) * 2 < static_cast<double>(l.wavelength))
    return placeText(deckField("dMin")) + ": the d threshold " + noteNumber(l.dMin) +
           " angstrom is below half the wavelength " + noteNumber(l.wavelength) + " angstrom of " +
           linesText(deckField("wavelength"), deckField("wavelength")) + " (" +
           columnsText(deckField("wavelength").columns()) +
           "), and a reflection with d below half the wavelength has no Bragg "
           "angle; raise the threshold to at least " +
           noteNumber(l.wavelength / 2);
  const bool matrixTest = step == FailingStep::MatrixTest || step == FailingStep::MatrixTestOnReducedCell;
  if (matrixTest && f.kind == ArithmeticKind::InvalidOperation) {
    // Only the direct test uses the deck's range; the one on the reduced cell runs with
    // kReducedCellRange, so a deck range of 0 cannot explain its failure.
    if (step == FailingStep::MatrixTest && head.options.matrixRange == 0)
      return placeText(deckField("matrixRange")) +
             ": the matrix range 0 tests no matrix, so the mean cell of the matching matrices is "
             "0/0; use 1 or 2";
    const CellErrors& e = head.errors;
    return linesText(deckField("errorA"), deckField("errorGamma")) +
           ": no matrix, not even the identity, reproduces the cell within the errors " + noteNumber(e.a) + ", " +
           noteNumber(e.b) + ", " + noteNumber(e.c) + " angstrom and " + noteNumber(e.alpha) + ", " +
           noteNumber(e.beta) + ", " + noteNumber(e.gamma) +
           " degrees, so their mean cell is 0/0; errors below about 0.00001 lose even the identity, so give two "
           "or three standard uncertainties";
  }
  return "";
}

}  // namespace cellan
