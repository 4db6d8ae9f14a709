// Numbers as crystallographers write them, and the free-format cell of the
// command line.
#include <algorithm>
#include <array>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "cellan/cell_input.hpp"

namespace cellan {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The nearest float to an integer m times 10^scale, by one IEEE operation,
// where that is exact before its rounding (Clinger 1990, "How to read
// floating point numbers accurately"): m <= 2^24 and 10^|scale| <= 10^10
// are floats exactly (5^10 < 2^24), so m * 10^scale or m / 10^-scale,
// rounded once to nearest, is the float nearest the decimal value, which is
// what strtof returns. Only where float expressions are evaluated in float
// (FLT_EVAL_METHOD 0): evaluated in a wider format, the quotient would be
// rounded twice. Null where the shortcut does not hold. The numbers of
// 2,000 --cells lines (7 significant digits, up to 4 decimals) took 28.6 M
// instructions through strtof and take 5.9 M so, 6% of a --lattice batch
// (callgrind, `cellan --lattice --cells`, 2026-12-26); the test
// WrittenNumbers.ValuesAreTheNearestFloats holds them to strtof's.
std::optional<float> clingerValue(std::uint64_t m, long scale) {
#if FLT_EVAL_METHOD == 0
  static constexpr float kPowers[11] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  if (m > (std::uint64_t{1} << 24) || scale < -10 || scale > 10) return std::nullopt;
  const float exact = static_cast<float>(m);
  return scale >= 0 ? exact * kPowers[scale] : exact / kPowers[-scale];
#else
  (void)m;
  (void)scale;
  return std::nullopt;
#endif
}

// A decimal fraction 10^scale times `digits` (an optional sign and decimal
// digits) as the nearest float: strtof rounds the decimal value once, as
// the deck reader does, and the common short values take Clinger's exact
// shortcut to the same float.
float decimalValue(std::string_view digits, long scale) {
  const bool negative = !digits.empty() && digits[0] == '-';
  const std::size_t first = !digits.empty() && (digits[0] == '-' || digits[0] == '+') ? 1 : 0;
  std::uint64_t m = 0;
  std::size_t i = first;
  for (; i < digits.size() && m <= (std::uint64_t{1} << 24); ++i) m = m * 10 + static_cast<unsigned>(digits[i] - '0');
  if (i == digits.size()) {
    // The sign applied after the rounding, which is symmetric: "-0" is -0.
    if (const std::optional<float> v = clingerValue(m, scale)) return negative ? -*v : *v;
  }
  std::string text;
  text.reserve(digits.size() + 24);
  text += digits;
  text += 'e';
  text += std::to_string(scale);
  return std::strtof(text.c_str(), nullptr);
}

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }

// Calls `each` on every word of `text`, the words parted by blanks, tabs,
// commas and carriage returns.
template <class Each>
void forEachWord(std::string_view text, Each each) {
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isSeparator(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !isSeparator(text[i])) ++i;
    if (i > start) each(text.substr(start, i - start));
  }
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
    n.uncertainty = decimalValue(text.substr(first, i - first), scale);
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
  forEachWord(text, [&](std::string_view w) {
    const std::optional<WrittenNumber> n = readWrittenNumber(w);
    if (!n || n->uncertainty) throw CellInputError(what + ": \"" + std::string(w) + "\" is not a number");
    out.push_back(n->value);
  });
  if (out.size() != count)
    throw CellInputError(what + " needs " + std::to_string(count) + " numbers, \"" + std::string(text) + "\" has " +
                         std::to_string(out.size()));
  return out;
}

CellSource readCellText(std::string_view text, const std::string& origin) {
  CellSource source;
  source.origin = origin;
  const auto lineEnd = std::find_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; });
  const std::string_view firstLine = text.substr(0, static_cast<std::size_t>(lineEnd - text.begin()));
  source.title.reserve(5 + firstLine.size());
  source.title += "CELL ";
  source.title += firstLine;
  static constexpr std::array<std::string_view, 6> kNames{"a", "b", "c", "alpha", "beta", "gamma"};
  source.names = kNames;
  // The first seven words, and how many there are.
  std::array<std::string_view, 7> w;
  std::size_t count = 0;
  forEachWord(text, [&](std::string_view word) {
    if (count < w.size()) w[count] = word;
    ++count;
  });
  if (count != 6 && count != 7)
    throw CellInputError(origin + ": a cell is six numbers, a b c alpha beta gamma (and, on a --cells line, an "
                         "optional lattice letter), not \"" + std::string(text) + "\"");
  for (size_t i = 0; i < 6; ++i) {
    const std::optional<WrittenNumber> n = readWrittenNumber(w[i]);
    if (!n)
      throw CellInputError(origin + ": " + std::string(kNames[i]) + " is \"" + std::string(w[i]) +
                           "\", which is not a number");
    source.cell[i] = *n;
  }
  if (count == 7) {
    const std::optional<CentringLetter> c = w[6].size() == 1 ? centringOfLetter(w[6][0]) : std::nullopt;
    if (!c) throw CellInputError(origin + ": \"" + std::string(w[6]) + "\" is not a lattice letter (P, A, B, C, I, F, R)");
    source.centring = *c;
  }
  return source;
}

}  // namespace cellan
