// Output editing: the records of one write.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "cellan/format.hpp"
#include "format_elements.hpp"

namespace cellan {
namespace {

// Adds one unit at the last digit of a decimal digit string; returns true
// when the carry runs off the front (the string was all nines).
bool incrementDigits(std::string& digits) {
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  return true;
}

// The first `count` significant decimal digits of |value|, truncated, and
// the decimal exponent of the first: |value| = d0.d1d2... * 10^exponent.
// Exact: a float is M * 2^E with M below 2^24, so its integer part fits in
// 128 bits and its fraction has at most -E binary digits.
void exactDigits(float value, int count, std::string& digits, int& exponent) {
  digits.clear();
  int binaryExponent = 0;
  const float fraction = std::frexp(std::fabs(value), &binaryExponent);  // |value| = fraction * 2^binaryExponent
  const auto mantissa = static_cast<unsigned __int128>(std::ldexp(fraction, 24));
  const int e = binaryExponent - 24;  // |value| = mantissa * 2^e
  if (e < -124) {
    // Below 2^-100: too small for the 128-bit path; glibc prints it exactly.
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%.119e", std::fabs(static_cast<double>(value)));
    const char* p = buffer;
    for (; *p && *p != 'e'; ++p)
      if (*p != '.') digits += *p;
    exponent = std::atoi(p + 1);
    digits.resize(static_cast<size_t>(count), '0');
    return;
  }
  unsigned __int128 integer = e >= 0 ? mantissa << e : mantissa >> -e;
  const int fractionBits = e >= 0 ? 0 : -e;
  unsigned __int128 rest = e >= 0 ? 0 : mantissa & ((static_cast<unsigned __int128>(1) << fractionBits) - 1);
  std::string integerDigits;
  while (integer > 0) {
    integerDigits += static_cast<char>('0' + static_cast<int>(integer % 10));
    integer /= 10;
  }
  std::reverse(integerDigits.begin(), integerDigits.end());
  exponent = static_cast<int>(integerDigits.size()) - 1;
  digits = integerDigits.substr(0, static_cast<size_t>(count));
  while (static_cast<int>(digits.size()) < count) {
    if (rest == 0) {
      digits.resize(static_cast<size_t>(count), '0');
      break;
    }
    rest *= 10;
    const char digit = static_cast<char>('0' + static_cast<int>(rest >> fractionBits));
    rest &= (static_cast<unsigned __int128>(1) << fractionBits) - 1;
    if (digits.empty() && digit == '0') {
      --exponent;  // a leading zero of the fraction is not significant
      continue;
    }
    digits += digit;
  }
}

// The magnitude of `value` times 10^decimals, rounded to an integer digit
// string: first to 16 significant digits, then half away from zero at the
// last kept place.
std::string scaledRoundedMagnitude(float value, int decimals) {
  if (value == 0) return "0";
  std::string digits;
  int exponent = 0;
  exactDigits(value, 17, digits, exponent);

  const bool up16 = digits[16] >= '5';
  digits.resize(16);
  if (up16 && incrementDigits(digits)) {
    digits = "1" + std::string(15, '0');
    ++exponent;
  }
  // digits (16 of them) as an integer M: value = M * 10^(exponent - 15).
  const int shift = exponent - 15 + decimals;
  if (shift >= 0) return digits + std::string(static_cast<size_t>(shift), '0');
  const int dropped = -shift;
  if (dropped > 16) return "0";
  std::string kept = digits.substr(0, static_cast<size_t>(16 - dropped));
  const bool up = digits[static_cast<size_t>(16 - dropped)] >= '5';
  if (kept.empty()) kept = "0";
  if (up && incrementDigits(kept)) kept = "1" + kept;
  const size_t firstNonZero = kept.find_first_not_of('0');
  return firstNonZero == std::string::npos ? "0" : kept.substr(firstNonZero);
}

std::string rightJustify(const std::string& text, int width) {
  if (static_cast<int>(text.size()) > width) return std::string(static_cast<size_t>(width), '*');
  return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

}  // namespace

std::string editReal(float value, int width, int decimals) {
  if (std::isnan(value)) return rightJustify("NaN", width);
  if (std::isinf(value)) return rightJustify(value < 0 ? "-Inf" : "Inf", width);
  std::string scaled = scaledRoundedMagnitude(value, decimals);
  const bool zero = scaled == "0";
  if (static_cast<int>(scaled.size()) < decimals)
    scaled.insert(0, static_cast<size_t>(decimals) - scaled.size(), '0');
  std::string integerPart = scaled.substr(0, scaled.size() - static_cast<size_t>(decimals));
  const std::string fraction = scaled.substr(scaled.size() - static_cast<size_t>(decimals));
  if (integerPart == "0" || integerPart.empty()) integerPart = decimals == 0 ? "0" : "";
  std::string text;
  if (std::signbit(value) && !zero) text += '-';
  text += integerPart;
  text += '.';
  text += fraction;
  return rightJustify(text, width);
}

std::string editInteger(std::int32_t value, int width) { return rightJustify(std::to_string(value), width); }

std::vector<std::string> formatRecords(std::string_view format, std::initializer_list<OutputItem> items) {
  using detail::FormatElement;
  const auto& elements = detail::parseFormat(format);
  std::vector<std::string> records;
  std::string record;
  size_t column = 0;  // 0-based current column; record.size() <= column
  auto place = [&](std::string_view text) {
    record.append(column - record.size(), ' ');
    record.append(text);
    column = record.size();
  };
  const OutputItem* next = items.begin();
  bool hasData = false;
  for (const auto& e : elements) hasData = hasData || detail::isDataElement(e);

  for (;;) {
    bool stopped = false;
    for (const auto& e : elements) {
      switch (e.kind) {
        case FormatElement::Kind::Literal:
          place(e.text);
          break;
        case FormatElement::Kind::Skip:
          column += static_cast<size_t>(e.width);
          break;
        case FormatElement::Kind::NewRecord:
          records.push_back(std::move(record));
          record.clear();
          column = 0;
          break;
        case FormatElement::Kind::Integer:
        case FormatElement::Kind::Real:
        case FormatElement::Kind::Characters: {
          if (next == items.end()) {
            stopped = true;
            break;
          }
          const OutputItem& item = *next++;
          if (e.kind == FormatElement::Kind::Characters) {
            // A character item fills the whole repeated group, padded with blanks.
            const size_t span = static_cast<size_t>(e.repeat) * static_cast<size_t>(e.width ? e.width : item.chars().size());
            std::string text(item.chars().substr(0, span));
            text.resize(span, ' ');
            place(text);
          } else if (e.kind == FormatElement::Kind::Integer) {
            const std::int32_t v = item.kind() == OutputItem::Kind::Integer ? item.integer()
                                                                             : static_cast<std::int32_t>(item.real());
            place(editInteger(v, e.width));
          } else {
            const float v = item.kind() == OutputItem::Kind::Real ? item.real() : static_cast<float>(item.integer());
            place(editReal(v, e.width, e.decimals));
          }
          break;
        }
      }
      if (stopped) break;
    }
    // Items left over after the last element start the list again on a new record.
    if (stopped || next == items.end() || !hasData) break;
    records.push_back(std::move(record));
    record.clear();
    column = 0;
  }
  records.push_back(std::move(record));
  return records;
}

}  // namespace cellan
