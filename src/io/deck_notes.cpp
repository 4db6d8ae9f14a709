// Input that the deck reader accepts but that was almost surely not meant.
// The fields are the layout table's, located as the reader locates them
// under their formats: a field starts where the previous one ended plus
// the skipped columns, and a comma inside a field ends it there, so every
// later field of the line moves.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cellan/deck.hpp"
#include "cellan/deck_layout.hpp"
#include "cellan/notes.hpp"

namespace cellan {
namespace {

// Compares against the character range directly, so the result does not depend on the locale and a
// negative char is simply not a digit.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string columns(int first, int last) { return columnsText(DeckColumns{first, last}); }

// Columns here are 1-based and inclusive, so callers holding a 0-based text position add 1 before
// passing it.
std::string where(int line, int first, int last) {
  return "line " + std::to_string(line) + ", " + columns(first, last);
}

// Blanks inside the text vanish too, not just those around it: "1 2" becomes "12".
std::string withoutBlanks(std::string_view text) {
  std::string s;
  for (char c : text)
    if (c != ' ' && c != '\t') s += c;
  return s;
}

// The first real of the deck typed without its point, and how many more.
struct ImpliedPoints {
  // Empty means that no such field has been met yet; noteLine fills it once and from then on only
  // counts.
  std::string first;
  int more = 0;
};

// The notes of one line of numbers.
void noteLine(const std::string& text, const DeckLine& layout, std::vector<std::string>& notes,
              ImpliedPoints& implied) {
  const int line = layout.number;
  const int lastColumn = layout.columns(layout.fieldCount() - 1).last;
  // The position is 0-based and lastColumn 1-based, so "less than" still includes a tab in the
  // last column that is read. A tab beyond it moves no field and gets no note.
  if (const size_t tab = text.find('\t'); tab != std::string::npos && static_cast<int>(tab) < lastColumn)
    notes.push_back(where(line, static_cast<int>(tab) + 1, static_cast<int>(tab) + 1) +
                    " holds a tab, which counts as one column: the fields after it are read from other columns "
                    "than an editor shows them; replace the tab by blanks");

  size_t column = 0;  // where the reader's next field starts, 0-based
  bool shifted = false;
  for (int i = 0; i < layout.fieldCount(); ++i) {
    const FormatElement& element = layout.element(i);
    const std::string name(layout.fields()[static_cast<size_t>(i)].noteName);
    column += element.skip;
    const size_t width = element.width;
    // A line may end before its later fields. Clamping keeps substr within the text and leaves the
    // window empty, while `column` itself runs on so that reported columns stay true.
    const size_t start = std::min(column, text.size());
    std::string_view window = std::string_view(text).substr(start, std::min(width, text.size() - start));
    const int first = static_cast<int>(column) + 1;
    size_t advance = width;
    // With "5,25" at the start of an 8-column field, the comma is at 1: the window shrinks to "5"
    // and advance becomes 2, so the next field is sought from the "25" on. The full window is
    // copied first because the note quotes both.
    if (const size_t comma = window.find(','); comma != std::string_view::npos) {
      const std::string typed(window);
      window = window.substr(0, comma);
      advance = comma + 1;
      notes.push_back(where(line, first, first + static_cast<int>(width) - 1) + " (" + name + ") hold \"" + typed +
                      "\": a comma ends a field, so it was read as \"" + std::string(window) +
                      "\" and every later field of the line starts one column after the comma; write the decimal "
                      "point as \".\"");
    }
    const std::string digits = withoutBlanks(window);
    // Once a comma has moved the fields, a digit before the start is an effect of that move and
    // says nothing about where the number was typed, hence the test of `shifted`. The bounds on
    // start guard both text accesses.
    if (!shifted && start > 0 && start < text.size() && isDigit(text[start - 1]) &&
        (isDigit(text[start]) || text[start] == '.'))
      notes.push_back(where(line, first - 1, first - 1) + " holds the digit \"" + std::string(1, text[start - 1]) +
                      "\" just before " + name + " (" + columns(first, first + static_cast<int>(width) - 1) +
                      "), which is not read: the number probably starts one column early and lost its first digit");
    // Some character other than signs, zeros and exponent letters is required, because a zero
    // stays zero however it is scaled. A field cut short by a comma already has its own note.
    if (element.kind == FormatElement::Kind::Real && advance == width && !digits.empty() &&
        digits.find('.') == std::string::npos && digits.find_first_not_of("+-0eEdD") != std::string::npos) {
      // Only the first such field is described, its value found by appending a negative exponent:
      // "500" with 3 decimals becomes "500e-3", which is 0.5.
      if (implied.first.empty())
        implied.first = where(line, first, first + static_cast<int>(width) - 1) + " (" + name + ") hold \"" +
                        std::string(window) + "\": a real typed without its decimal point is scaled by the field's " +
                        std::to_string(element.decimals) + " decimals, so it was read as " +
                        noteNumber(std::strtof((digits + "e-" + std::to_string(element.decimals)).c_str(), nullptr));
      else
        ++implied.more;
    }
    // Stays set for the rest of the line. A comma in the field's last column gives advance ==
    // width, moves nothing and so does not set it.
    shifted = shifted || advance != width;
    column += advance;
  }
}

}  // namespace

std::vector<std::string> deckInputNotes(const std::vector<std::string>& lines, const DeckHead& head) {
  std::vector<std::string> notes;
  ImpliedPoints implied;
  // Layout numbers count from 1 and `lines` from 0. The size test skips layout lines that the deck
  // did not reach, and lines whose first field is not a number are passed over.
  for (const DeckLine& layout : kDeckLayout)
    if (layout.fieldCount() > 0 && layout.isNumber(0) && layout.number <= static_cast<int>(lines.size()))
      noteLine(lines[static_cast<size_t>(layout.number - 1)], layout, notes, implied);
  // Added after the loop because the count of further fields is final only once every line has
  // been examined.
  if (!implied.first.empty())
    notes.push_back(implied.first +
                    (implied.more > 0
                         ? "; " + std::to_string(implied.more) + " more field" +
                               (implied.more > 1 ? "s of the deck are" : " of the deck is") + " typed the same way"
                         : "") +
                    "; type the decimal point, for example 5.0 for five");

  // The limits matter only when the head is plausible and the reflection list is wanted. A limit
  // of 0 draws no note, since it still leaves the index 0.
  if (head.plausible && head.options.skipReflectionList == 0) {
    const std::int32_t limits[3] = {head.listing.hMax, head.listing.kMax, head.listing.lMax};
    constexpr DeckFieldRef fields[3] = {deckField("hMax"), deckField("kMax"), deckField("lMax")};
    for (int i = 0; i < 3; ++i)
      if (limits[i] < 0)
        notes.push_back(placeText(fields[i]) + ": the index limit " + std::string(fields[i].field().noteName) + " is " +
                        std::to_string(limits[i]) +
                        ", which leaves no index to list, so the reflection list is empty; give the largest index "
                        "as a positive number");
  }
  return notes;
}

// Meant for a cell that breaks at least one of the bounds below; for any other the text would end
// at its colon. Every broken bound is listed, lengths before angles, and values exactly at 1, 10
// or 170 count as within bounds.
std::string rejectionNote(const UnitCell& cell) {
  std::string failed;
  auto add = [&](const std::string& text) { failed += (failed.empty() ? "" : "; ") + text; };
  const float lengths[3] = {cell.a, cell.b, cell.c};
  const float angles[3] = {cell.alpha, cell.beta, cell.gamma};
  constexpr DeckFieldRef lengthFields[3] = {deckField("a"), deckField("b"), deckField("c")};
  constexpr DeckFieldRef angleFields[3] = {deckField("alpha"), deckField("beta"), deckField("gamma")};
  for (int i = 0; i < 3; ++i)
    if (lengths[i] < 1.0f)
      add(std::string(lengthFields[i].field().noteName) + " = " + noteNumber(lengths[i]) + " angstrom (" +
          placeText(lengthFields[i]) + ") is shorter than 1 angstrom");
  for (int i = 0; i < 3; ++i)
    if (angles[i] < 10.0f || angles[i] > 170.0f)
      add(std::string(angleFields[i].field().noteName) + " = " + noteNumber(angles[i]) + " degrees (" +
          placeText(angleFields[i]) + ") is outside 10 to 170 degrees");
  return "the cell was rejected as implausible: " + failed;
}

}  // namespace cellan
