// Input that the deck reader accepts but that was almost surely not meant.
// The fields are located as the reader locates them: a field starts where
// the previous one ended plus the skipped columns, and a comma inside a
// field ends it there, so every later field of the line moves.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cellan/deck.hpp"
#include "cellan/notes.hpp"

namespace cellan {
namespace {

struct Field {
  int first, last;  // columns as laid out, 1-based
  bool real;
  int decimals;
  const char* name;
};

struct LineLayout {
  int line;
  std::vector<Field> fields;
};

const std::vector<LineLayout>& deckLayout() {
  static const std::vector<LineLayout> layout = [] {
    std::vector<LineLayout> l;
    const char* switches[6] = {"switch 1", "switch 2", "switch 3", "switch 4", "switch 5", "the matrix range"};
    for (int i = 0; i < 6; ++i) l.push_back({2 + i, {{70, 70, false, 0, switches[i]}}});
    auto three = [](const char* x, const char* y, const char* z) {
      return std::vector<Field>{{11, 20, true, 6, x}, {31, 40, true, 6, y}, {51, 60, true, 6, z}};
    };
    l.push_back({8, three("a", "b", "c")});
    l.push_back({9, three("alpha", "beta", "gamma")});
    l.push_back({11, three("the error of a", "the error of b", "the error of c")});
    l.push_back({12, three("the error of alpha", "the error of beta", "the error of gamma")});
    l.push_back({13,
                 {{11, 13, false, 0, "hmax"},
                  {24, 26, false, 0, "kmax"},
                  {37, 39, false, 0, "lmax"},
                  {50, 59, true, 6, "the d threshold"}}});
    l.push_back({14, {{61, 68, true, 6, "the wavelength"}}});
    l.push_back({15, {{61, 66, true, 4, "the error on theta"}}});
    l.push_back({16, {{70, 70, false, 0, "the centring code"}}});
    for (int row = 1; row <= 3; ++row)
      l.push_back({20 + row, {{16, 20, true, 2, "the user matrix"}, {36, 40, true, 2, "the user matrix"},
                              {56, 60, true, 2, "the user matrix"}}});
    return l;
  }();
  return layout;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string columns(int first, int last) {
  return first == last ? "column " + std::to_string(first)
                       : "columns " + std::to_string(first) + "-" + std::to_string(last);
}

std::string where(int line, int first, int last) { return "line " + std::to_string(line) + ", " + columns(first, last); }

std::string withoutBlanks(std::string_view text) {
  std::string s;
  for (char c : text)
    if (c != ' ' && c != '\t') s += c;
  return s;
}

// The first real of the deck typed without its point, and how many more.
struct ImpliedPoints {
  std::string first;
  int more = 0;
};

void noteLine(const std::string& text, const LineLayout& layout, std::vector<std::string>& notes,
              ImpliedPoints& implied) {
  const int line = layout.line;
  const int lastColumn = layout.fields.back().last;
  if (const size_t tab = text.find('\t'); tab != std::string::npos && static_cast<int>(tab) < lastColumn)
    notes.push_back(where(line, static_cast<int>(tab) + 1, static_cast<int>(tab) + 1) +
                    " holds a tab, which counts as one column: the fields after it are read from other columns "
                    "than an editor shows them; replace the tab by blanks");

  size_t column = 0;  // where the reader's next field starts, 0-based
  int previousEnd = 0;
  bool shifted = false;
  for (const Field& f : layout.fields) {
    column += static_cast<size_t>(f.first - 1 - previousEnd);
    previousEnd = f.last;
    const size_t width = static_cast<size_t>(f.last - f.first + 1);
    const size_t start = std::min(column, text.size());
    std::string_view window = std::string_view(text).substr(start, std::min(width, text.size() - start));
    const int first = static_cast<int>(column) + 1;
    size_t advance = width;
    if (const size_t comma = window.find(','); comma != std::string_view::npos) {
      const std::string typed(window);
      window = window.substr(0, comma);
      advance = comma + 1;
      notes.push_back(where(line, first, first + static_cast<int>(width) - 1) + " (" + f.name + ") hold \"" + typed +
                      "\": a comma ends a field, so it was read as \"" + std::string(window) +
                      "\" and every later field of the line starts one column after the comma; write the decimal "
                      "point as \".\"");
    }
    const std::string digits = withoutBlanks(window);
    if (!shifted && start > 0 && start < text.size() && isDigit(text[start - 1]) &&
        (isDigit(text[start]) || text[start] == '.'))
      notes.push_back(where(line, first - 1, first - 1) + " holds the digit \"" + std::string(1, text[start - 1]) +
                      "\" just before " + f.name + " (" + columns(first, first + static_cast<int>(width) - 1) +
                      "), which is not read: the number probably starts one column early and lost its first digit");
    if (f.real && advance == width && !digits.empty() && digits.find('.') == std::string::npos &&
        digits.find_first_not_of("+-0eEdD") != std::string::npos) {
      if (implied.first.empty())
        implied.first = where(line, first, first + static_cast<int>(width) - 1) + " (" + f.name + ") hold \"" +
                        std::string(window) + "\": a real typed without its decimal point is scaled by the field's " +
                        std::to_string(f.decimals) + " decimals, so it was read as " +
                        noteNumber(std::strtof((digits + "e-" + std::to_string(f.decimals)).c_str(), nullptr));
      else
        ++implied.more;
    }
    shifted = shifted || advance != width;
    column += advance;
  }
}

}  // namespace

std::vector<std::string> deckInputNotes(const std::vector<std::string>& lines, const DeckHead& head,
                                        const DeckTail* tail) {
  std::vector<std::string> notes;
  ImpliedPoints implied;
  for (const LineLayout& layout : deckLayout())
    if (layout.line <= static_cast<int>(lines.size()))
      noteLine(lines[static_cast<size_t>(layout.line - 1)], layout, notes, implied);
  if (!implied.first.empty())
    notes.push_back(implied.first +
                    (implied.more > 0 ? "; " + std::to_string(implied.more) + " more field" +
                                            (implied.more > 1 ? "s of the deck are" : " of the deck is") +
                                            " typed the same way"
                                      : "") +
                    "; type the decimal point, for example 5.0 for five");

  if (head.plausible && head.options.skipReflectionList == 0) {
    const std::int32_t limits[3] = {head.listing.hMax, head.listing.kMax, head.listing.lMax};
    const char* names[3] = {"hmax", "kmax", "lmax"};
    const int firsts[3] = {11, 24, 37};
    for (int i = 0; i < 3; ++i)
      if (limits[i] < 0)
        notes.push_back(where(13, firsts[i], firsts[i] + 2) + ": the index limit " + names[i] + " is " +
                        std::to_string(limits[i]) +
                        ", which leaves no index to list, so the reflection list is empty; give the largest index "
                        "as a positive number");
  }
  if (tail && (tail->centring < kPrimitive || tail->centring > kFaceCentred))
    notes.push_back("line 16, column 70: the centring code " + std::to_string(tail->centring) +
                    " is none of 1 (P), 2 (C), 3 (I) and 4 (F); the reflection list treats it as P and names no "
                    "centring, and the primitive cell takes no matrix. An R lattice given on hexagonal axes a, c is "
                    "entered as its primitive rhombohedral cell with centring 1: a_R = sqrt(3a^2 + c^2)/3, "
                    "cos alpha_R = (2c^2 - 3a^2)/(2c^2 + 6a^2)");
  return notes;
}

std::string rejectionNote(const UnitCell& cell) {
  std::string failed;
  auto add = [&](const std::string& text) { failed += (failed.empty() ? "" : "; ") + text; };
  const float lengths[3] = {cell.a, cell.b, cell.c};
  const float angles[3] = {cell.alpha, cell.beta, cell.gamma};
  const char* lengthNames[3] = {"a", "b", "c"};
  const char* angleNames[3] = {"alpha", "beta", "gamma"};
  const int firsts[3] = {11, 31, 51};
  for (int i = 0; i < 3; ++i)
    if (lengths[i] < 1.0f)
      add(std::string(lengthNames[i]) + " = " + noteNumber(lengths[i]) + " angstrom (" + where(8, firsts[i], firsts[i] + 9) +
          ") is shorter than 1 angstrom");
  for (int i = 0; i < 3; ++i)
    if (angles[i] < 10.0f || angles[i] > 170.0f)
      add(std::string(angleNames[i]) + " = " + noteNumber(angles[i]) + " degrees (" + where(9, firsts[i], firsts[i] + 9) +
          ") is outside 10 to 170 degrees");
  return "the cell was rejected as implausible: " + failed;
}

}  // namespace cellan
