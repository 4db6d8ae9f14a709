// The deck writer: every field placed at the columns the reader takes it
// from. The layout is written out here in one place, line by line.
#include "cellan/shortest_chars.hpp"
#include "cellan/deck_writer.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string_view>

namespace cellan {
namespace {

// A deck is 23 lines of at most 80 columns.
constexpr std::size_t kLines = 23, kColumns = 80;

// One deck line under construction: 80 columns, counted from 1, on the
// stack; a finished line goes onto the end of the deck's text, so that the
// whole deck is one string allocated once.
class DeckLine {
 public:
  explicit DeckLine(std::string_view label = "") {
    columns_.fill(' ');
    put(1, label);
  }

  void put(int column, std::string_view text) {
    std::copy(text.begin(), text.end(), columns_.begin() + (column - 1));
  }
  // A real right-aligned in columns first..first+width-1.
  void real(int first, int width, float value, std::string_view what) { rightAligned(first, width, realText(value, width, what), what); }
  void integer(int first, int width, std::int32_t value, std::string_view what) {
    char text[12];  // "-2147483648"
    const char* end = std::to_chars(text, text + sizeof text, value).ptr;
    rightAligned(first, width, std::string_view(text, static_cast<std::size_t>(end - text)), what);
  }

  // The line without its trailing blanks, and its line feed.
  void appendTo(std::string& deck) const {
    std::size_t end = columns_.size();
    while (end > 0 && columns_[end - 1] == ' ') --end;
    deck.append(columns_.data(), end);
    deck += '\n';
  }

 private:
  void rightAligned(int first, int width, std::string_view text, std::string_view what) {
    if (text.size() > static_cast<size_t>(width))
      throw DeckFieldOverflow(std::string(what) + " (" + std::string(text) + ") does not fit the " +
                              std::to_string(width) + " columns of its field");
    put(first + width - static_cast<int>(text.size()), text);
  }

  // The shortest text that reads back as `value`: fixed where it fits,
  // else with an exponent. The reader converts a field's text by one
  // correct rounding to single precision, so the shortest round-trip text
  // of a float reads back as that float.
  static std::string realText(float value, int width, std::string_view what) {
    std::string fixed = fixedText(value);
    if (fixed.find('.') == std::string::npos) fixed += '.';
    // The reader takes ".5" as 0.5: the leading zero is a column to spare.
    if (fixed.starts_with("0.") && fixed.size() > 2) fixed.erase(0, 1);
    if (fixed.starts_with("-0.") && fixed.size() > 3) fixed.erase(1, 1);
    if (fixed.size() <= static_cast<size_t>(width)) return fixed;
    std::string scientific = scientificText(value);
    const size_t e = scientific.find('e');
    std::string mantissa = scientific.substr(0, e);
    if (mantissa.find('.') == std::string::npos) mantissa += '.';
    // The exponent without "+" and leading zeros: 1.5E-7, 2.E12.
    int exponent = 0;
    std::from_chars(scientific.data() + e + 1 + (scientific[e + 1] == '+' ? 1 : 0),
                    scientific.data() + scientific.size(), exponent);
    scientific = mantissa + "E" + std::to_string(exponent);
    if (scientific.size() <= static_cast<size_t>(width)) return scientific;
    throw DeckFieldOverflow(std::string(what) + " (" + fixed + ") does not fit the " + std::to_string(width) +
                            " columns of its field");
  }

  std::array<char, kColumns> columns_;
};

// Lines 8, 9, 11 and 12: three reals under (10X,F10.6,10X,F10.6,10X,F10.6).
void threeReals(std::string& deck, std::string_view label, float x, float y, float z, std::string_view unit,
                std::string_view what) {
  DeckLine line(label);
  line.real(11, 10, x, what);
  line.real(31, 10, y, what);
  line.real(51, 10, z, what);
  line.put(63, unit);
  line.appendTo(deck);
}

// Lines 2 to 7 and 16: one digit under (69X,I1).
void columnSeventy(std::string& deck, std::string_view label, std::int32_t value, std::string_view what) {
  DeckLine line(label);
  line.integer(70, 1, value, what);
  line.appendTo(deck);
}

// A line of text alone: the labels of the lines that are not read.
void textLine(std::string& deck, std::string_view text) {
  deck += text;
  deck += '\n';
}

}  // namespace

std::string writeDeck(const DeckHead& head, const DeckTail& tail) {
  std::string deck;
  deck.reserve(kLines * (kColumns + 1));
  const std::string_view title(head.title.data(), head.title.size());
  const std::size_t lastTitleColumn = title.find_last_not_of(' ');
  textLine(deck, title.substr(0, lastTitleColumn == std::string_view::npos ? 0 : lastTitleColumn + 1));
  const RunOptions& o = head.options;
  columnSeventy(deck, "SWITCH 1, COLUMN 70: 0 = REFLECTION LIST", o.skipReflectionList, "switch 1");
  columnSeventy(deck, "SWITCH 2, COLUMN 70: 0 = CELL UNDER THE MATRIX OF LINES 21-23", o.skipUserMatrix, "switch 2");
  columnSeventy(deck, "SWITCH 3, COLUMN 70: 0 = MATRIX MULTIPLICITY TEST", o.skipMatrixTest, "switch 3");
  columnSeventy(deck, "SWITCH 4, COLUMN 70: 0 = PRIMITIVE AND NIGGLI CELL", o.skipNiggli, "switch 4");
  columnSeventy(deck, "SWITCH 5, COLUMN 70: 0 = BUERGER TEST", o.skipBuergerTest, "switch 5");
  columnSeventy(deck, "MATRIX RANGE N, COLUMN 70", o.matrixRange, "the matrix range");
  const UnitCell& c = head.cell;
  threeReals(deck, "A B C", c.a, c.b, c.c, "ANGSTROM", "an axis length");
  threeReals(deck, "ANGLES", c.alpha, c.beta, c.gamma, "DEGREES", "an angle");
  textLine(deck, "LINE 10 IS NOT READ: ERRORS OF THE SIX CELL PARAMETERS FOLLOW");
  const CellErrors& e = head.errors;
  threeReals(deck, "ERR ABC", e.a, e.b, e.c, "ANGSTROM", "the error of an axis");
  threeReals(deck, "ERR ANG", e.alpha, e.beta, e.gamma, "DEGREES", "the error of an angle");

  // Line 13 under (10X,I3,10X,I3,10X,I3,10X,F10.6).
  const ListingLimits& l = head.listing;
  DeckLine limits("HKL MAX");
  limits.integer(11, 3, l.hMax, "the index limit hmax");
  limits.integer(24, 3, l.kMax, "the index limit kmax");
  limits.integer(37, 3, l.lMax, "the index limit lmax");
  limits.real(50, 10, l.dMin, "the d threshold");
  limits.put(62, "D MIN, A");
  limits.appendTo(deck);
  // Line 14 under (60X,F8.6), line 15 under (60X,F6.4).
  DeckLine wavelength("WAVELENGTH IN ANGSTROM, COLUMNS 61-68");
  wavelength.real(61, 8, l.wavelength, "the wavelength");
  wavelength.appendTo(deck);
  DeckLine thetaError("ERROR ON THETA IN DEGREES, COLUMNS 61-66");
  thetaError.real(61, 6, l.thetaError, "the error on theta");
  thetaError.appendTo(deck);

  columnSeventy(deck, "CENTRING, COLUMN 70: 1 P, 2 C, 3 I, 4 F", tail.centring, "the centring code");
  textLine(deck, "LINE 17 IS NOT READ");
  textLine(deck, "LINE 18 IS NOT READ");
  textLine(deck, "LINES 19-23, READ ONLY WHEN SWITCH 2 = 0: THE USER MATRIX");
  textLine(deck, "ROW I GIVES NEW AXIS I = M(I,1)*A + M(I,2)*B + M(I,3)*C");
  // Lines 21 to 23 under (15X,F5.2,15X,F5.2,15X,F5.2).
  static constexpr std::string_view kRows[] = {"ROW 1", "ROW 2", "ROW 3"};
  for (int i = 0; i < 3; ++i) {
    DeckLine row(kRows[i]);
    for (int j = 0; j < 3; ++j) row.real(16 + 20 * j, 5, tail.userMatrix.m[i][j], "a user matrix entry");
    row.appendTo(deck);
  }
  return deck;
}

}  // namespace cellan
