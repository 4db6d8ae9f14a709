// Numbers as crystallographers write them, and the free-format cell of the
// command line.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "cellan/cell_input.hpp"

namespace cellan {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal fraction 10^scale times `digits` as the nearest float: strtof
// rounds the decimal value once, as the deck reader does.
float decimalValue(const std::string& digits, long scale) {
  return std::strtof((digits + "e" + std::to_string(scale)).c_str(), nullptr);
}

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == ',' || text[i] == '\r')) ++i;
    const size_t start = i;
    while (i < text.size() && !(text[i] == ' ' || text[i] == '\t' || text[i] == ',' || text[i] == '\r')) ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

std::optional<CentringLetter> centringOfLetter(char letter) {
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'P': return CentringLetter::P;
    case 'A': return CentringLetter::A;
    case 'B': return CentringLetter::B;
    case 'C': return CentringLetter::C;
    case 'I': return CentringLetter::I;
    case 'F': return CentringLetter::F;
    case 'R': return CentringLetter::R;
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<WrittenNumber> readWrittenNumber(std::string_view text) {
  size_t i = 0;
  std::string mantissa;  // sign and digits, without the point
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) mantissa += text[i++];
  long decimals = 0;
  int digits = 0;
  bool point = false;
  for (; i < text.size() && (isDigit(text[i]) || (text[i] == '.' && !point)); ++i) {
    if (text[i] == '.') {
      point = true;
      continue;
    }
    mantissa += text[i];
    ++digits;
    if (point) ++decimals;
  }
  if (digits == 0) return std::nullopt;
  long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    bool negative = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) negative = text[j++] == '-';
    const size_t first = j;
    for (; j < text.size() && isDigit(text[j]) && j - first < 4; ++j) exponent = exponent * 10 + (text[j] - '0');
    if (j == first || (j < text.size() && isDigit(text[j]))) return std::nullopt;
    if (negative) exponent = -exponent;
    i = j;
  }
  WrittenNumber n;
  n.text = std::string(text);
  const long scale = exponent - decimals;
  n.value = decimalValue(mantissa, scale);
  n.precision = decimalValue("1", scale);
  if (i < text.size() && text[i] == '(') {
    const size_t first = ++i;
    while (i < text.size() && isDigit(text[i])) ++i;
    if (i == first || i - first > 9 || i >= text.size() || text[i] != ')') return std::nullopt;
    n.uncertainty = decimalValue(std::string(text.substr(first, i - first)), scale);
    ++i;
  }
  if (i != text.size()) return std::nullopt;
  if (!std::isfinite(n.value)) return std::nullopt;
  return n;
}

std::optional<CentringLetter> centringOfHermannMauguin(std::string_view symbol) {
  // The lattice letter leads the symbol; quotes, blanks and the underscores
  // of the older CIF spelling ("P_21/c") may stand before it.
  for (char c : symbol) {
    if (c == ' ' || c == '_' || c == '\'' || c == '"' || c == '\t') continue;
    return centringOfLetter(c);
  }
  return std::nullopt;
}

std::vector<float> readNumbers(std::string_view text, std::size_t count, const std::string& what) {
  std::vector<float> out;
  for (std::string_view w : words(text)) {
    const std::optional<WrittenNumber> n = readWrittenNumber(w);
    if (!n || n->uncertainty) throw CellInputError(what + ": \"" + std::string(w) + "\" is not a number");
    out.push_back(n->value);
  }
  if (out.size() != count)
    throw CellInputError(what + " needs " + std::to_string(count) + " numbers, \"" + std::string(text) + "\" has " +
                         std::to_string(out.size()));
  return out;
}

CellSource readCellText(std::string_view text, const std::string& origin) {
  CellSource source;
  source.origin = origin;
  source.title = "CELL " + std::string(text.substr(0, text.find_first_of("\r\n")));
  static constexpr std::array<std::string_view, 6> kNames{"a", "b", "c", "alpha", "beta", "gamma"};
  source.names = kNames;
  const std::vector<std::string_view> w = words(text);
  if (w.size() != 6 && w.size() != 7)
    throw CellInputError(origin + ": a cell is six numbers, a b c alpha beta gamma (and, on a --cells line, an "
                         "optional lattice letter), not \"" + std::string(text) + "\"");
  for (size_t i = 0; i < 6; ++i) {
    const std::optional<WrittenNumber> n = readWrittenNumber(w[i]);
    if (!n)
      throw CellInputError(origin + ": " + std::string(kNames[i]) + " is \"" + std::string(w[i]) +
                           "\", which is not a number");
    source.cell[i] = *n;
  }
  if (w.size() == 7) {
    const std::optional<CentringLetter> c = w[6].size() == 1 ? centringOfLetter(w[6][0]) : std::nullopt;
    if (!c) throw CellInputError(origin + ": \"" + std::string(w[6]) + "\" is not a lattice letter (P, A, B, C, I, F, R)");
    source.centring = *c;
  }
  return source;
}

}  // namespace cellan
