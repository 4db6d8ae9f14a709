// The deck value behind an arithmetic failure, where the failure has one
// known cause there: the diagnostic then names the line and the value.
#pragma once

#include <string>

#include "cellan/deck.hpp"
#include "cellan/numeric.hpp"

namespace cellan {

// Empty when the failure has no single cause in the deck.
std::string deckCauseOf(const ArithmeticFailure& failure, FailingStep step, const DeckHead& head);

}  // namespace cellan
