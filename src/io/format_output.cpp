// The record interpreter: the records of one write, put straight into the
// caller's buffer. The caller provides recordsRoom() bytes, so no field
// checks for room; blanks go in sixteen at a time, a field is written from
// its right end, where its last digit belongs, and an Fw.d field met before
// is copied from the caller's FieldMemo.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "cellan/format.hpp"
#include "decimal_rounding.hpp"

namespace cellan {
namespace {

// The blank fill may run kRecordOverrun bytes past its end (recordsRoom
// counts them); the bytes it leaves there are overwritten by what follows,
// or lie beyond the records.
constexpr char kBlanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// Blanks from `from` up to `to` at least, sixteen at a time.
void fillBlanks(char* from, const char* to) {
  std::memcpy(from, kBlanks, 16);
  for (from += 16; from < to; from += 16) std::memcpy(from, kBlanks, 16);
}

constexpr std::uint64_t kPowers[20] = {1,
                                       10,
                                       100,
                                       1000,
                                       10000,
                                       100000,
                                       1000000,
                                       10000000,
                                       100000000,
                                       1000000000,
                                       10000000000,
                                       100000000000,
                                       1000000000000,
                                       10000000000000,
                                       100000000000000,
                                       1000000000000000,
                                       10000000000000000,
                                       100000000000000000,
                                       1000000000000000000,
                                       10000000000000000000u};

// Whether a magnitude of `digits` decimal digits at most holds n: n < 10^digits.
bool fitsIn(std::uint64_t n, int digits) { return digits >= 20 || (digits >= 0 && n < kPowers[digits]); }

struct DigitPairs {
  char text[200];
  constexpr DigitPairs() : text() {
    for (int i = 0; i < 100; ++i) {
      text[2 * i] = static_cast<char>('0' + i / 10);
      text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
};
constexpr DigitPairs kDigitPairs;

// The digits of n > 0 ending just before `end`, two at a time; returns
// where they begin.
template <typename Unsigned>
char* digitsBackward(char* end, Unsigned n) {
  while (n >= 100) {
    end -= 2;
    std::memcpy(end, kDigitPairs.text + 2 * (n % 100), 2);
    n /= 100;
  }
  if (n >= 10) {
    end -= 2;
    std::memcpy(end, kDigitPairs.text + 2 * n, 2);
  } else {
    *--end = static_cast<char>('0' + n);
  }
  return end;
}

char* digitsBackward64(char* end, std::uint64_t n) {
  return n <= 0xffffffffu ? digitsBackward(end, static_cast<std::uint32_t>(n)) : digitsBackward(end, n);
}

char* putAsterisks(char* at, int width) {
  std::memset(at, '*', static_cast<std::size_t>(width));
  return at + width;
}

// Each field writer fills the blanks from `from`, the end of what the
// record holds, to its own text, and returns the end of the field.

// `text` right-justified in `width` columns, or asterisks when it is longer.
char* putRightJustified(char* from, char* at, std::string_view text, int width) {
  const int length = static_cast<int>(text.size());
  if (length > width) {
    fillBlanks(from, at);
    return putAsterisks(at, width);
  }
  char* const end = at + width;
  fillBlanks(from, end - length);
  std::memcpy(end - length, text.data(), text.size());
  return end;
}

// Iw: the blanks reach the last column first, and the digits and the sign
// are written over them from the right.
char* putInteger(char* from, char* at, std::int32_t value, int width) {
  const bool negative = value < 0;
  const std::uint32_t magnitude = negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  // At least one digit, and the sign.
  const int digitRoom = width - (negative ? 1 : 0);
  if (digitRoom < 1 || !fitsIn(magnitude, digitRoom)) {
    fillBlanks(from, at);
    return putAsterisks(at, width);
  }
  char* const end = at + width;
  fillBlanks(from, end - 1);
  char* const first = digitsBackward(end, magnitude);
  if (negative) first[-1] = '-';
  return end;
}

// Fw.d with the rounded magnitude `scaled` (the value times 10^d): the
// integer digits, none below 1 (a single 0 only when d = 0), the point, d
// decimals, and a sign unless the magnitude rounds to zero. The decimals go
// in first, from the right, and what is left of `scaled` after them is the
// integer part; a field found too narrow then is overwritten with asterisks.
char* putScaledReal(char* from, char* at, bool negative, std::uint64_t scaled, int width, int decimals) {
  if (width < decimals + 1) {
    fillBlanks(from, at);
    return putAsterisks(at, width);
  }
  char* const end = at + width;
  char* const point = end - 1 - decimals;
  fillBlanks(from, point);
  std::uint64_t rest = scaled;
  char* p = end;
  if (decimals & 1) {
    *--p = static_cast<char>('0' + rest % 10);
    rest /= 10;
  }
  for (; p > point + 1; p -= 2) {
    std::memcpy(p - 2, kDigitPairs.text + 2 * (rest % 100), 2);
    rest /= 100;
  }
  *point = '.';
  const bool sign = negative && scaled != 0;
  const int integerRoom = width - 1 - decimals - (sign ? 1 : 0);
  if (!fitsIn(rest, integerRoom) || (integerRoom == 0 && decimals == 0)) return putAsterisks(at, width);
  p = rest != 0 || decimals == 0 ? digitsBackward64(point, rest) : point;
  if (sign) p[-1] = '-';
  return end;
}

// The same from the digits of the exact path, for magnitudes of 15 digits
// and more, more than 9 decimals, and the smallest values.
char* putExactReal(char* from, char* at, float value, int width, int decimals) {
  char scaled[decimal::kMaxScaledDigits + decimal::kMaxDecimals];
  const int n = decimal::exactScaledMagnitude(value, decimals, scaled);
  const bool zero = n == 1 && scaled[0] == '0';
  // Padded on the left to at least d digits.
  char text[1 + decimal::kMaxScaledDigits + decimal::kMaxDecimals + 1];
  int length = 0;
  if (std::signbit(value) && !zero) text[length++] = '-';
  const int integerLength = n > decimals ? n - decimals : 0;
  if (integerLength > 0 && !zero) {
    std::memcpy(text + length, scaled, static_cast<std::size_t>(integerLength));
    length += integerLength;
  } else if (decimals == 0) {
    text[length++] = '0';
  }
  text[length++] = '.';
  for (int i = n; i < decimals; ++i) text[length++] = '0';
  const int fractionFrom = n > decimals ? integerLength : 0;
  std::memcpy(text + length, scaled + fractionFrom, static_cast<std::size_t>(n - fractionFrom));
  length += n - fractionFrom;
  return putRightJustified(from, at, std::string_view(text, static_cast<std::size_t>(length)), width);
}

char* putReal(char* from, char* at, float value, int width, int decimals) {
  std::uint64_t scaled = 0;
  if (decimal::quickScaledMagnitude(value, decimals, scaled))
    return putScaledReal(from, at, std::signbit(value), scaled, width, decimals);
  // Nothing the program computes from a valid deck is not finite; the
  // field keeps its width all the same.
  if (std::isnan(value)) return putRightJustified(from, at, "NaN", width);
  if (std::isinf(value)) return putRightJustified(from, at, value < 0 ? "-Inf" : "Inf", width);
  return putExactReal(from, at, value, width, decimals);
}

[[noreturn]] void wrongKind(const RecordFormat& format, const FormatElement& e) {
  throw std::logic_error("an item of the wrong kind for " + std::string(format.textOf(e)) + " in " +
                         std::string(format.text()));
}

}  // namespace

char* putRecords(char* out, const RecordFormat& format, std::initializer_list<OutputItem> items, FieldMemo* memo) {
  using Kind = FormatElement::Kind;
  // `written` ends what the record holds; `at` is the current column, at or
  // after it: columns passed over by nX become blanks only when something
  // is written after them.
  char* written = out;
  char* at = out;
  const OutputItem* next = items.begin();
  for (;;) {
    for (const FormatElement& e : format.elements()) {
      at += e.skip;
      if (!e.isData()) {
        if (e.kind == Kind::Literal) {
          fillBlanks(written, at);
          std::memcpy(at, format.text().data() + e.textStart, e.textLength);
          written = at += e.textLength;
        } else {  // a new record
          std::memcpy(written, "\r\n", 2);
          written = at = written + 2;
        }
        continue;
      }
      if (next == items.end()) {
        // A data element with no item left ends the write.
        std::memcpy(written, "\r\n", 2);
        return written + 2;
      }
      const OutputItem& item = *next++;
      if (e.kind == Kind::Real) {
        if (item.kind() != OutputItem::Kind::Real) wrongKind(format, e);
        if (memo && e.width <= FieldMemo::kWidest) {
          // The field is copied with the bytes after it up to 16, which the
          // room of the write allows and what follows overwrites.
          const std::uint64_t key = FieldMemo::key(item.real(), e.width, e.decimals);
          if (const char* kept = memo->find(key)) {
            fillBlanks(written, at);
            std::memcpy(at, kept, FieldMemo::kWidest);
            at += e.width;
          } else {
            char* const field = at;
            at = putReal(written, at, item.real(), e.width, e.decimals);
            memo->keep(key, field);
          }
        } else {
          at = putReal(written, at, item.real(), e.width, e.decimals);
        }
      } else if (e.kind == Kind::Integer) {
        if (item.kind() != OutputItem::Kind::Integer) wrongKind(format, e);
        at = putInteger(written, at, item.integer(), e.width);
      } else {
        if (item.kind() != OutputItem::Kind::Characters) wrongKind(format, e);
        fillBlanks(written, at);
        // A character item fills the whole repeated group, padded with blanks.
        const std::size_t span = static_cast<std::size_t>(e.repeat) * (e.width ? e.width : item.chars().size());
        const std::string_view text = item.chars().substr(0, span);
        std::memcpy(at, text.data(), text.size());
        fillBlanks(at + text.size(), at + span);
        at += span;
      }
      written = at;
    }
    // Items left over after the last element start the list again on a new record.
    if (next == items.end() || format.dataElementCount() == 0) break;
    std::memcpy(written, "\r\n", 2);
    written = at = written + 2;
  }
  std::memcpy(written, "\r\n", 2);
  return written + 2;
}

void appendRecords(std::string& out, const RecordFormat& format, std::initializer_list<OutputItem> items) {
  std::string records(recordsRoom(format, items), '\0');
  char* const end = putRecords(records.data(), format, items);
  out.append(records.data(), static_cast<std::size_t>(end - records.data()));
}

std::vector<std::string> formatRecords(const RecordFormat& format, std::initializer_list<OutputItem> items) {
  std::string bytes;
  appendRecords(bytes, format, items);
  std::vector<std::string> records;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", start);
    records.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return records;
}

std::string editReal(float value, int width, int decimals) {
  if (width < 1 || width > RecordFormat::kMaxWidth || decimals < 0 || decimals > RecordFormat::kMaxDecimals)
    throw std::invalid_argument("an F element out of range");
  std::string field(static_cast<std::size_t>(width) + kRecordOverrun, '\0');
  field.resize(static_cast<std::size_t>(putReal(field.data(), field.data(), value, width, decimals) - field.data()));
  return field;
}

std::string editInteger(std::int32_t value, int width) {
  if (width < 1 || width > RecordFormat::kMaxWidth) throw std::invalid_argument("an I element out of range");
  std::string field(static_cast<std::size_t>(width) + kRecordOverrun, '\0');
  field.resize(static_cast<std::size_t>(putInteger(field.data(), field.data(), value, width) - field.data()));
  return field;
}

}  // namespace cellan
