// Input conversion: the fields of one deck line.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <stdexcept>
#include <string>

#include "cellan/format.hpp"

namespace cellan {
namespace {

// A plain range comparison: neither the locale nor a negative char value affects it, as they could
// with std::isdigit.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The character that stopped a conversion, quoted and readable for the
// diagnostic (a control character as \xNN).
std::string quoted(char c) {
  // Where char is signed, a byte such as 0xE9 is negative; unconverted it would pass the u < 32
  // test and print as \xFFFFFFE9, cut off by the buffer.
  const auto u = static_cast<unsigned char>(c);
  if (u < 32 || u >= 127) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", u);
    return std::string("\"") + hex + "\"";
  }
  return std::string("\"") + c + "\"";
}

// Blanks and tabs are ignored anywhere in a numeric field.
std::string withoutBlanks(std::string_view field) {
  std::string s;
  for (char c : field)
    if (!isBlank(c)) s += c;
  return s;
}

// Writes `out` only on success and `problem` only on failure. A blank field is 0, and "- 1 2"
// reads as -12.
bool convertInteger(std::string_view field, std::int32_t& out, std::string& problem) {
  const std::string s = withoutBlanks(field);
  if (s.empty()) {
    out = 0;
    return true;
  }
  size_t i = 0;
  const bool negative = s[0] == '-';
  if (s[0] == '+' || s[0] == '-') i = 1;
  if (i == s.size()) {
    problem = "a sign without digits";
    return false;
  }
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (!isDigit(s[i])) {
      problem = quoted(s[i]) + " is not allowed in an integer";
      return false;
    }
    v = v * 10 + (s[i] - '0');
    // The limit is one above the largest int32 so that -2147483648 gets through. Testing after
    // each digit also keeps v below about 2.2E10, so a long run of digits can't overflow the long
    // long.
    if (v > 2147483648LL) {
      problem = "too large for a 32-bit integer";
      return false;
    }
  }
  if (negative) v = -v;
  // Only 2147483648 without a minus sign is still out of range here.
  if (v > 2147483647LL) {
    problem = "too large for a 32-bit integer";
    return false;
  }
  out = static_cast<std::int32_t>(v);
  return true;
}

// Without a decimal point the last `decimals` digits are the fraction.
bool convertReal(std::string_view field, int decimals, float& out, std::string& problem) {
  const std::string s = withoutBlanks(field);
  if (s.empty()) {
    out = 0.0f;
    return true;
  }
  size_t i = 0;
  std::string mantissa;
  // The sign goes into the mantissa text, so strtof applies it and "-0" stays a negative zero.
  if (s[i] == '+' || s[i] == '-') mantissa += s[i++];
  bool point = false;
  int digits = 0;
  for (; i < s.size(); ++i) {
    if (isDigit(s[i])) {
      mantissa += s[i];
      ++digits;
    } else if (s[i] == '.' && !point) {
      mantissa += '.';
      point = true;
    } else {
      break;
    }
  }
  // Rejects a lone sign, a lone point and an exponent without a mantissa, such as "E5".
  if (digits == 0) {
    problem = "a number needs at least one digit";
    return false;
  }
  long exponent = 0;
  if (i < s.size()) {
    const char letter = s[i];
    if (letter != 'E' && letter != 'e' && letter != 'D' && letter != 'd') {
      problem = letter == '.' ? "a second decimal point"
                              : quoted(letter) + " is not allowed in a number (only digits, one point, a sign and an "
                                                 "exponent with E or D)";
      return false;
    }
    ++i;
    std::int32_t e = 0;
    std::string exponentProblem;
    // convertInteger takes an empty text as 0, so "1E" has to be caught by the length test. Its
    // own message is dropped for one that names the exponent letter.
    if (i == s.size() || !convertInteger(std::string_view(s).substr(i), e, exponentProblem)) {
      problem = "the exponent after " + quoted(letter) + " is not an optionally signed integer";
      return false;
    }
    exponent = e;
  }
  // "12345" under F10.3 becomes 12345e-3, or 12.345. A written exponent is kept and shifted as
  // well: "15E2" with one decimal is 15e1, or 150. A point in the field makes `decimals`
  // irrelevant. The text is rebuilt with "e" because strtof doesn't know the letter D.
  if (!point) exponent -= decimals;
  // strtof rounds the decimal value once, straight to single precision.
  const std::string text = mantissa + "e" + std::to_string(exponent);
  errno = 0;
  char* end = nullptr;
  const float v = std::strtof(text.c_str(), &end);
  // The text holds only digits, so an infinity means overflow. A value too small for single
  // precision is no error: "1E-60" reads as 0.
  if (std::isinf(v)) {
    problem = "too large for a single-precision real";
    return false;
  }
  out = v;
  return true;
}

// A field handed to an element of another kind is a programming error.
[[noreturn]] void wrongKind(const RecordFormat& format, const FormatElement& e) {
  throw std::logic_error("an item of the wrong kind for " + std::string(format.textOf(e)) + " in " +
                         std::string(format.text()));
}

}  // namespace

// Walks the elements and hands each data element the next item. It stops at the first bad field
// with `error` filled in; items converted before it keep their new values.
bool parseRecord(const RecordFormat& format, std::string_view line, std::initializer_list<InputItem> items,
                 FieldError& error) {
  size_t column = 0;  // 0-based
  const InputItem* next = items.begin();
  for (const FormatElement& e : format.elements()) {
    // Once the items are used up, the remaining elements and the rest of the line aren't looked
    // at.
    if (next == items.end()) break;
    column += e.skip;
    switch (e.kind) {
      case FormatElement::Kind::Literal:
      case FormatElement::Kind::NewRecord:
        break;
      case FormatElement::Kind::Characters: {
        const InputItem& item = *next++;
        if (item.kind() != InputItem::Kind::Characters) wrongKind(format, e);
        auto target = item.chars();
        // A repeated group is one item: 20A4 fills up to 80 characters. A bare A takes as many as
        // the target holds.
        const size_t span =
            e.width ? std::min(target.size(), static_cast<size_t>(e.repeat) * static_cast<size_t>(e.width))
                    : target.size();
        // Columns past the end of a short line read as blanks, and so does any part of the target
        // beyond the span.
        for (size_t i = 0; i < span; ++i) {
          const size_t at = column + i;
          target[i] = at < line.size() ? line[at] : ' ';
        }
        for (size_t i = span; i < target.size(); ++i) target[i] = ' ';
        column += span;
        break;
      }
      case FormatElement::Kind::Integer:
      case FormatElement::Kind::Real: {
        const InputItem& item = *next++;
        const bool integer = e.kind == FormatElement::Kind::Integer;
        if (item.kind() != (integer ? InputItem::Kind::Integer : InputItem::Kind::Real)) wrongKind(format, e);
        // The field ends at its width, at the end of the line, or at a comma,
        // which moves every later column of the line.
        const size_t start = std::min(column, line.size());
        std::string_view field = line.substr(start, std::min(static_cast<size_t>(e.width), line.size() - start));
        size_t advance = static_cast<size_t>(e.width);
        size_t fieldWidth = advance;
        // With "1.5,2.5" under F10.6 the field is "1.5" and the next column is 4, just after the
        // comma. A comma in the first column leaves an empty field, hence 0, and advances by one.
        if (const size_t comma = field.find(','); comma != std::string_view::npos) {
          field = field.substr(0, comma);
          advance = comma + 1;
          fieldWidth = comma;
        }
        std::string problem;
        bool ok;
        if (integer) {
          std::int32_t v = 0;
          ok = convertInteger(field, v, problem);
          if (ok) *item.integer() = v;
        } else {
          float v = 0;
          ok = convertReal(field, e.decimals, v, problem);
          if (ok) *item.real() = v;
        }
        if (!ok) {
          // Columns are reported counting from 1: a field of width 10 at column 10 is given as 11
          // to 20, even if the line ends sooner. The comma isn't included, and the last column is
          // never before the first.
          error.firstColumn = static_cast<int>(column) + 1;
          error.lastColumn = static_cast<int>(column + std::max<size_t>(fieldWidth, 1));
          error.element = std::string(format.textOf(e));
          error.text = std::string(field);
          error.problem = problem;
          return false;
        }
        column += advance;
        break;
      }
    }
  }
  return true;
}

}  // namespace cellan
