/*
 * Lays out a DeckBuilder's strings as fixed-column text, one line after another in a set order. On
 * a line with values, deckText starts from the label and putRight then writes each value over it,
 * ending at its column. Values are copied as given, without parsing or checks, so a test can also
 * put a malformed field into a deck.
 */
#include "deck_builder.hpp"

namespace cellan::testing {
namespace {

// Puts `text` right-justified so that it ends at column `lastColumn`.
void putRight(std::string& line, size_t lastColumn, const std::string& text) {
  // Columns count from 1, so "1" ending at column 70 lands at index 69. The subtraction is
  // unsigned: text must not be longer than lastColumn.
  const size_t start = lastColumn - text.size();
  if (line.size() < lastColumn) line.resize(lastColumn, ' ');
  line.replace(start, text.size(), text);
}

std::string labelled(const std::string& label) { return label; }

}  // namespace

std::string deckText(const DeckBuilder& s) {
  std::string out;
  auto add = [&](const std::string& line) { out += line + "\n"; };
  const char* switchLabels[6] = {"SWITCH 1 REFLECTIONS", "SWITCH 2 USER MATRIX", "SWITCH 3 MATRIX TEST",
                                 "SWITCH 4 NIGGLI",      "SWITCH 5 BUERGER",     "MATRIX RANGE"};
  add(s.title);
  for (int i = 0; i < 6; ++i) {
    std::string line = labelled(switchLabels[i]);
    putRight(line, 70, s.switches[static_cast<size_t>(i)]);
    add(line);
  }
  // Fields are 20 columns wide; a first value over 13 characters would overwrite the end of "ERR
  // ABC".
  auto three = [&](const char* label, const std::array<std::string, 3>& v) {
    std::string line = label;
    putRight(line, 20, v[0]);
    putRight(line, 40, v[1]);
    putRight(line, 60, v[2]);
    add(line);
  };
  three("CELL", s.lengths);
  three("ANGLES", s.angles);
  add("ERRORS");
  three("ERR ABC", s.lengthErrors);
  three("ERR ANG", s.angleErrors);
  std::string limits = "LIMITS";
  putRight(limits, 13, s.limits[0]);
  putRight(limits, 26, s.limits[1]);
  putRight(limits, 39, s.limits[2]);
  putRight(limits, 59, s.dMin);
  add(limits);
  std::string wave = "WAVELENGTH";
  putRight(wave, 68, s.wavelength);
  add(wave);
  std::string theta = "THETA ERROR";
  putRight(theta, 66, s.thetaError);
  add(theta);
  std::string centring = "CENTRING";
  putRight(centring, 70, s.centring);
  add(centring);
  add("FREE");
  add("FREE");
  add("MATRIX");
  add("FREE");
  for (const auto& row : s.matrix) {
    std::string line = "ROW";
    putRight(line, 20, row[0]);
    putRight(line, 40, row[1]);
    putRight(line, 60, row[2]);
    add(line);
  }
  return out;
}

}  // namespace cellan::testing
