// The deck writer: the 23 fixed-column lines of a deck that reads back, field
// by field, to the values given. It lets a cell that came from a CIF or from
// the command line run as a deck, and be kept as one for the old workflow.
#pragma once

#include <stdexcept>
#include <string>

#include "cellan/deck.hpp"

namespace cellan {

// A value the deck's columns cannot hold so that it reads back unchanged
// (too many digits for the field even in exponent form, or an index limit
// beyond three columns).
class DeckFieldOverflow : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Every line of the deck, line 1 to 23, each ended by a line feed; the
// free columns carry the labels of the layout. Each real is written as the
// shortest decimal text that reads back as the same float (with its point,
// so that the field's decimals never scale it), in fixed form where it
// fits and in exponent form otherwise. The user matrix is written whatever
// switch 2 says. `head.title` is line 1 as it stands (80 characters).
std::string writeDeck(const DeckHead& head, const DeckTail& tail);

}  // namespace cellan
