// The deck's layout in one table. Each of its 23 lines has one row: the
// format the line is read under, what the line holds in words, and its
// fields, each with the name the JSON summary gives it, the name a note
// gives it and the place where the reader stores it. The reader, the input
// notes, the summary's field list and every diagnostic or note that names a
// line and its columns take them from here: a field moved to other columns
// is one format changed in one row.
//
// A field's columns are the ones its format gives it, as the reader counts
// them: the nX just before it are passed over, and its Iw, Fw.d or rAw
// takes the next w (r times w) columns. Columns are counted from 1:
//
//          1         2         3         4         5         6         7         8
// 12345678901234567890123456789012345678901234567890123456789012345678901234567890
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "cellan/deck.hpp"
#include "cellan/format.hpp"

namespace cellan {

// Everything the reader stores: lines 1 to 15 and lines 16 to 23.
struct DeckValues {
  DeckHead head;
  DeckTail tail;
};

// Which of the reader's reads a line belongs to, and so when it is read.
enum class DeckBlock : std::uint8_t {
  Head,        // lines 1 to 12, always
  Listing,     // lines 13 to 15, when the cell is plausible
  Tail,        // lines 16 to 18, after the cell metric section
  UserMatrix,  // lines 19 to 23, when switch 2 is 0
};

struct DeckField {
  std::string_view name;            // as the JSON summary names it
  std::string_view noteName;        // as a note or a diagnostic names it
  InputItem (*place)(DeckValues&);  // where the reader stores it
};

struct DeckColumns {
  int first = 0, last = 0;
  constexpr bool operator==(const DeckColumns&) const = default;
};

struct DeckLine {
  int number;
  DeckBlock block;
  RecordFormat format;
  // What the line holds, as the diagnostic of a bad or missing line says
  // it: "{}" stands for the columns of all its fields, "{i-j}" and "{i}"
  // for those of its fields i to j and i (counted from 1).
  std::string_view content;
  std::array<DeckField, 4> slots{};  // the first fieldCount() are its fields

  // One field for each data element of the format.
  constexpr int fieldCount() const { return format.dataElementCount(); }
  constexpr std::span<const DeckField> fields() const { return {slots.data(), static_cast<std::size_t>(fieldCount())}; }
  // The format element that reads field `i` (from 0).
  constexpr const FormatElement& element(int i) const {
    for (const FormatElement& e : format.elements())
      if (e.isData() && i-- == 0) return e;
    return format.elements().front();  // not reached for 0 <= i < fieldCount()
  }
  constexpr bool isNumber(int i) const { return element(i).kind != FormatElement::Kind::Characters; }
  constexpr DeckColumns columns(int i) const {
    int column = 0;  // the last column passed, 1-based
    for (const FormatElement& e : format.elements()) {
      column += e.skip;
      if (!e.isData()) continue;
      const int width = e.kind == FormatElement::Kind::Characters ? e.repeat * e.width : e.width;
      if (i-- == 0) return {column + 1, column + width};
      column += width;
    }
    return {};
  }
};

// The formats that several lines share.
namespace deck_formats {
inline constexpr const char* kThreeReals = "(10X,F10.6,10X,F10.6,10X,F10.6)";
inline constexpr const char* kMatrixRow = "(15X,F5.2,15X,F5.2,15X,F5.2)";
inline constexpr const char* kColumn70 = "(69X,I1)";
inline constexpr const char* kFreeLine = "(80X)";
}  // namespace deck_formats

// The deck, line 1 first. A switch is one digit in column 70; the reals
// are typed with their decimal point (one typed without it is scaled by
// the format's d); columns no field covers hold labels.
// clang-format off
inline constexpr std::array<DeckLine, 23> kDeckLayout{{
    {1, DeckBlock::Head, "(20A4)", "the title",
     {{{"title", "the title", [](DeckValues& v) -> InputItem { return std::span<char>(v.head.title); }}}}},
    {2, DeckBlock::Head, deck_formats::kColumn70, "switch 1, the reflection listing, in {}",
     {{{"skipReflectionList", "switch 1",
        [](DeckValues& v) -> InputItem { return &v.head.options.skipReflectionList; }}}}},
    {3, DeckBlock::Head, deck_formats::kColumn70, "switch 2, the user matrix, in {}",
     {{{"skipUserMatrix", "switch 2", [](DeckValues& v) -> InputItem { return &v.head.options.skipUserMatrix; }}}}},
    {4, DeckBlock::Head, deck_formats::kColumn70, "switch 3, the matrix multiplicity test, in {}",
     {{{"skipMatrixTest", "switch 3", [](DeckValues& v) -> InputItem { return &v.head.options.skipMatrixTest; }}}}},
    {5, DeckBlock::Head, deck_formats::kColumn70, "switch 4, the Niggli reduction, in {}",
     {{{"skipNiggli", "switch 4", [](DeckValues& v) -> InputItem { return &v.head.options.skipNiggli; }}}}},
    {6, DeckBlock::Head, deck_formats::kColumn70, "switch 5, the Buerger test, in {}",
     {{{"skipBuergerTest", "switch 5", [](DeckValues& v) -> InputItem { return &v.head.options.skipBuergerTest; }}}}},
    {7, DeckBlock::Head, deck_formats::kColumn70, "the matrix range in {}",
     {{{"matrixRange", "the matrix range", [](DeckValues& v) -> InputItem { return &v.head.options.matrixRange; }}}}},
    {8, DeckBlock::Head, deck_formats::kThreeReals, "a, b, c in {}",
     {{{"a", "a", [](DeckValues& v) -> InputItem { return &v.head.cell.a; }},
       {"b", "b", [](DeckValues& v) -> InputItem { return &v.head.cell.b; }},
       {"c", "c", [](DeckValues& v) -> InputItem { return &v.head.cell.c; }}}}},
    {9, DeckBlock::Head, deck_formats::kThreeReals, "alpha, beta, gamma in {}",
     {{{"alpha", "alpha", [](DeckValues& v) -> InputItem { return &v.head.cell.alpha; }},
       {"beta", "beta", [](DeckValues& v) -> InputItem { return &v.head.cell.beta; }},
       {"gamma", "gamma", [](DeckValues& v) -> InputItem { return &v.head.cell.gamma; }}}}},
    {10, DeckBlock::Head, deck_formats::kFreeLine, "a free line before the errors", {}},
    {11, DeckBlock::Head, deck_formats::kThreeReals, "the errors of a, b, c in {}",
     {{{"errorA", "the error of a", [](DeckValues& v) -> InputItem { return &v.head.errors.a; }},
       {"errorB", "the error of b", [](DeckValues& v) -> InputItem { return &v.head.errors.b; }},
       {"errorC", "the error of c", [](DeckValues& v) -> InputItem { return &v.head.errors.c; }}}}},
    {12, DeckBlock::Head, deck_formats::kThreeReals, "the errors of alpha, beta, gamma in {}",
     {{{"errorAlpha", "the error of alpha", [](DeckValues& v) -> InputItem { return &v.head.errors.alpha; }},
       {"errorBeta", "the error of beta", [](DeckValues& v) -> InputItem { return &v.head.errors.beta; }},
       {"errorGamma", "the error of gamma", [](DeckValues& v) -> InputItem { return &v.head.errors.gamma; }}}}},
    {13, DeckBlock::Listing, "(10X,I3,10X,I3,10X,I3,10X,F10.6)", "the index limits in {1-3} and the d threshold in {4}",
     {{{"hMax", "hmax", [](DeckValues& v) -> InputItem { return &v.head.listing.hMax; }},
       {"kMax", "kmax", [](DeckValues& v) -> InputItem { return &v.head.listing.kMax; }},
       {"lMax", "lmax", [](DeckValues& v) -> InputItem { return &v.head.listing.lMax; }},
       {"dMin", "the d threshold", [](DeckValues& v) -> InputItem { return &v.head.listing.dMin; }}}}},
    {14, DeckBlock::Listing, "(60X,F8.6)", "the wavelength in {}",
     {{{"wavelength", "the wavelength", [](DeckValues& v) -> InputItem { return &v.head.listing.wavelength; }}}}},
    {15, DeckBlock::Listing, "(60X,F6.4)", "the error on theta in {}",
     {{{"thetaError", "the error on theta", [](DeckValues& v) -> InputItem { return &v.head.listing.thetaError; }}}}},
    {16, DeckBlock::Tail, deck_formats::kColumn70, "the centring code in {}",
     {{{"centring", "the centring code", [](DeckValues& v) -> InputItem { return &v.tail.centring; }}}}},
    {17, DeckBlock::Tail, deck_formats::kFreeLine, "a free line after the centring code", {}},
    {18, DeckBlock::Tail, deck_formats::kFreeLine, "a free line after the centring code", {}},
    {19, DeckBlock::UserMatrix, deck_formats::kFreeLine, "a free line before the user matrix", {}},
    {20, DeckBlock::UserMatrix, deck_formats::kFreeLine, "a free line before the user matrix", {}},
    {21, DeckBlock::UserMatrix, deck_formats::kMatrixRow, "row 1 of the user matrix in {}",
     {{{"m11", "the user matrix", [](DeckValues& v) -> InputItem { return &v.tail.userMatrix.m[0][0]; }},
       {"m12", "the user matrix", [](DeckValues& v) -> InputItem { return &v.tail.userMatrix.m[0][1]; }},
       {"m13", "the user matrix", [](DeckValues& v) -> InputItem { return &v.tail.userMatrix.m[0][2]; }}}}},
    {22, DeckBlock::UserMatrix, deck_formats::kMatrixRow, "row 2 of the user matrix in {}",
     {{{"m21", "the user matrix", [](DeckValues& v) -> InputItem { return &v.tail.userMatrix.m[1][0]; }},
       {"m22", "the user matrix", [](DeckValues& v) -> InputItem { return &v.tail.userMatrix.m[1][1]; }},
       {"m23", "the user matrix", [](DeckValues& v) -> InputItem { return &v.tail.userMatrix.m[1][2]; }}}}},
    {23, DeckBlock::UserMatrix, deck_formats::kMatrixRow, "row 3 of the user matrix in {}",
     {{{"m31", "the user matrix", [](DeckValues& v) -> InputItem { return &v.tail.userMatrix.m[2][0]; }},
       {"m32", "the user matrix", [](DeckValues& v) -> InputItem { return &v.tail.userMatrix.m[2][1]; }},
       {"m33", "the user matrix", [](DeckValues& v) -> InputItem { return &v.tail.userMatrix.m[2][2]; }}}}},
}};
// clang-format on

constexpr const DeckLine& deckLine(int number) { return kDeckLayout[static_cast<std::size_t>(number - 1)]; }

// One field of the table.
struct DeckFieldRef {
  const DeckLine* line = nullptr;
  int index = 0;

  constexpr const DeckField& field() const { return line->fields()[static_cast<std::size_t>(index)]; }
  constexpr int lineNumber() const { return line->number; }
  constexpr DeckColumns columns() const { return line->columns(index); }
};

// The field the summary calls `name`; a name not in the table does not compile.
consteval DeckFieldRef deckField(std::string_view name) {
  for (const DeckLine& line : kDeckLayout)
    for (int i = 0; i < line.fieldCount(); ++i)
      if (line.fields()[static_cast<std::size_t>(i)].name == name) return {&line, i};
  throw "no deck field of this name";
}

namespace detail {
// Each placeholder of a line's content names fields the line has.
consteval bool placeholdersAreWellFormed(const DeckLine& line) {
  const std::string_view t = line.content;
  auto number = [&](std::size_t& at) {
    int n = 0;
    if (at >= t.size() || t[at] < '0' || t[at] > '9') return -1;
    while (at < t.size() && t[at] >= '0' && t[at] <= '9') n = 10 * n + (t[at++] - '0');
    return n;
  };
  for (std::size_t at = 0; at < t.size(); ++at) {
    if (t[at] != '{') continue;
    if (++at < t.size() && t[at] == '}') {
      if (line.fieldCount() == 0) return false;
      continue;
    }
    const int from = number(at);
    const int to = at < t.size() && t[at] == '-' ? number(++at) : from;
    if (at >= t.size() || t[at] != '}' || from < 1 || to < from || to > line.fieldCount()) return false;
  }
  return true;
}

// The rows in line order, a named field for every data element and none
// beyond them, the fields' columns inside the 80 of a card and in order,
// and the placeholders of each content naming fields of its line.
consteval bool deckLayoutIsWellFormed() {
  int number = 0;
  for (const DeckLine& line : kDeckLayout) {
    if (line.number != ++number || line.fieldCount() > static_cast<int>(line.slots.size()) ||
        !placeholdersAreWellFormed(line))
      return false;
    int previousLast = 0;
    for (int i = 0; i < static_cast<int>(line.slots.size()); ++i) {
      const DeckField& f = line.slots[static_cast<std::size_t>(i)];
      // (Whether a field has its place is a test's to check: a sanitizer
      // build cannot compare a lambda's function pointer at compile time.)
      if ((i < line.fieldCount()) == f.name.empty()) return false;
      if (i >= line.fieldCount()) continue;
      const DeckColumns c = line.columns(i);
      if (c.first <= previousLast || c.last < c.first || c.last > 80) return false;
      previousLast = c.last;
    }
  }
  return number == 23;
}
}  // namespace detail
static_assert(detail::deckLayoutIsWellFormed());

// "column 70" or "columns 61-68".
std::string columnsText(DeckColumns columns);
// "columns 11-20, 31-40, 51-60": the columns of fields `from` to `to`
// (from 0) of `line`; "column 70" for a field of one column alone.
std::string columnsText(const DeckLine& line, int from, int to);
// "line 13, columns 50-59".
std::string placeText(DeckFieldRef field);
// "line 9" or "lines 11-12": the lines from `first`'s to `last`'s.
std::string linesText(DeckFieldRef first, DeckFieldRef last);
// What `line` holds, with its placeholders replaced by their columns.
std::string lineContent(const DeckLine& line);

}  // namespace cellan
