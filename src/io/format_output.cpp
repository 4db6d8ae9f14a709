// Output editing: the records of one write.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "cellan/format.hpp"
#include "format_elements.hpp"

namespace cellan {
namespace {

// Adds one unit at the last of `count` decimal digits; returns true when
// the carry runs off the front (they were all nines).
bool incrementDigits(char* digits, int count) {
  for (int i = count; i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  return true;
}

constexpr int kSignificant = 17;
// A float has at most 39 integer digits; the fraction may be padded on the left.
constexpr int kMaxDecimals = 64;
constexpr int kBufferSize = 48 + 2 * kMaxDecimals;  // 16 kept and the one that decides their rounding

// Writes the decimal digits of `integer` into `out`, most significant first;
// returns their number.
template <typename Unsigned>
int integerDigits(Unsigned integer, char* out) {
  char reversed[48];
  int n = 0;
  while (integer > 0) {
    reversed[n++] = static_cast<char>('0' + static_cast<int>(integer % 10));
    integer /= 10;
  }
  for (int i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
  return n;
}

// The first 17 significant decimal digits of |value|, truncated, and the
// decimal exponent of the first: |value| = d0.d1d2... * 10^exponent.
// Exact: a float is M * 2^e with M below 2^24, so its integer part fits in
// 128 bits and its fraction has -e binary digits.
template <typename Unsigned>
void digitsOf(std::uint32_t mantissa, int e, char* digits, int& exponent) {
  const int fractionBits = e >= 0 ? 0 : -e;
  const Unsigned mask = fractionBits ? (static_cast<Unsigned>(1) << fractionBits) - 1 : 0;
  const Unsigned integer = e >= 0 ? static_cast<Unsigned>(mantissa) << e : static_cast<Unsigned>(mantissa) >> fractionBits;
  Unsigned rest = e >= 0 ? 0 : static_cast<Unsigned>(mantissa) & mask;
  char whole[48];
  const int wholeCount = integerDigits(integer, whole);
  exponent = wholeCount - 1;
  int n = std::min(wholeCount, kSignificant);
  std::copy_n(whole, n, digits);
  while (n < kSignificant) {
    if (rest == 0) {
      std::fill(digits + n, digits + kSignificant, '0');
      return;
    }
    rest *= 10;
    const char digit = static_cast<char>('0' + static_cast<int>(rest >> fractionBits));
    rest &= mask;
    if (n == 0 && digit == '0') {
      --exponent;  // a leading zero of the fraction is not significant
      continue;
    }
    digits[n++] = digit;
  }
}

void exactDigits(float value, char* digits, int& exponent) {
  int binaryExponent = 0;
  const float fraction = std::frexp(std::fabs(value), &binaryExponent);
  const auto mantissa = static_cast<std::uint32_t>(std::ldexp(fraction, 24));
  const int e = binaryExponent - 24;
  if (e >= -60 && e <= 39) {
    digitsOf<std::uint64_t>(mantissa, e, digits, exponent);  // the usual magnitudes, 1e-11 to 1e19
  } else if (e >= -124) {
    digitsOf<unsigned __int128>(mantissa, e, digits, exponent);
  } else {
    // Below 2^-100 the fraction needs more than 128 bits; glibc prints it exactly.
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%.119e", std::fabs(static_cast<double>(value)));
    int n = 0;
    const char* p = buffer;
    for (; *p && *p != 'e'; ++p)
      if (*p != '.' && n < kSignificant) digits[n++] = *p;
    exponent = std::atoi(p + 1);
  }
}

// The magnitude of `value` times 10^decimals, rounded to an integer: first
// to 16 significant digits, then half away from zero at the last kept
// place. Written as digits into `out` without leading zeros ("0" for zero);
// returns their number.
int scaledRoundedMagnitude(float value, int decimals, char* out) {
  if (value == 0) {
    out[0] = '0';
    return 1;
  }
  char digits[kSignificant + 1];
  int exponent = 0;
  exactDigits(value, digits, exponent);
  if (digits[16] >= '5' && incrementDigits(digits, 16)) {
    digits[0] = '1';
    std::fill(digits + 1, digits + 16, '0');
    ++exponent;
  }
  // The 16 digits as an integer M: |value| = M * 10^(exponent - 15).
  const int shift = exponent - 15 + decimals;
  if (shift >= 0) {
    std::copy_n(digits, 16, out);
    std::fill(out + 16, out + 16 + shift, '0');
    return 16 + shift;
  }
  const int kept = 16 + shift;
  if (kept < 0) {
    out[0] = '0';
    return 1;
  }
  const bool up = digits[kept] >= '5';
  int n = 0;
  if (kept == 0) {
    out[n++] = up ? '1' : '0';
    return n;
  }
  std::copy_n(digits, kept, out);
  n = kept;
  if (up && incrementDigits(out, n)) {
    std::copy_backward(out, out + n, out + n + 1);
    out[0] = '1';
    ++n;
  }
  int first = 0;
  while (first < n - 1 && out[first] == '0') ++first;
  if (first > 0) {
    std::copy(out + first, out + n, out);
    n -= first;
  }
  return n;
}

// The same integer for the usual fields, in a few instructions: with
// |value| = M * 2^e, |value| * 10^decimals is M * 10^decimals * 2^e exactly,
// rounded once, half away from zero. That single rounding agrees with the
// two steps above unless the result has 16 digits or more, or the fraction
// lies so close below one half that the 16-digit rounding could lift it to
// one half; for those it returns false.
bool quickScaledMagnitude(float value, int decimals, char* out, int& length) {
  static constexpr std::uint64_t kPowers[10] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                                                1000000000};
  constexpr std::uint64_t kSixteenDigits = 1000000000000000;  // 10^15
  if (decimals > 9) return false;
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int biased = static_cast<int>((bits >> 23) & 0xff);
  if (biased == 0 || biased == 0xff) return false;  // zero, subnormal, not finite
  const std::uint64_t scaled = static_cast<std::uint64_t>((bits & 0x7fffff) | 0x800000) * kPowers[decimals];
  const int e = biased - 150;  // |value| = mantissa * 2^e
  std::uint64_t result;
  if (e >= 0) {
    if (e > 9 || (scaled << e) >= kSixteenDigits) return false;
    result = scaled << e;
  } else {
    if (e < -63) return false;
    const int k = -e;
    const std::uint64_t whole = scaled >> k;
    if (whole >= kSixteenDigits) return false;
    const std::uint64_t rest = scaled & ((std::uint64_t{1} << k) - 1);
    const std::uint64_t half = std::uint64_t{1} << (k - 1);
    if (rest < half) {
      // The 16-digit rounding moves |value| by at most 0.5e-15 of itself.
      if (static_cast<unsigned __int128>(half - rest) * 2000000000000000u <= scaled) return false;
      result = whole;
    } else {
      result = whole + 1;
    }
  }
  if (result == 0) {
    out[0] = '0';
    length = 1;
  } else {
    length = integerDigits(result, out);
  }
  return true;
}

// One record being built: the report's records are short, so they are put
// together in a fixed buffer and appended to the output in one piece.
class RecordBuffer {
 public:
  static constexpr size_t kCapacity = 4096;
  size_t size() const { return size_; }
  const char* data() const { return data_; }
  void clear() { size_ = 0; }
  void fill(char c, size_t n) {
    reserve(n);
    std::memset(data_ + size_, c, n);
    size_ += n;
  }
  void put(const char* text, size_t n) {
    reserve(n);
    std::memcpy(data_ + size_, text, n);
    size_ += n;
  }

 private:
  void reserve(size_t n) const {
    if (size_ + n > kCapacity) throw std::length_error("a record longer than 4096 columns");
  }
  char data_[kCapacity];
  size_t size_ = 0;
};

void putRightJustified(RecordBuffer& out, const char* text, int length, int width) {
  if (length > width) {
    out.fill('*', static_cast<size_t>(width));
    return;
  }
  out.fill(' ', static_cast<size_t>(width - length));
  out.put(text, static_cast<size_t>(length));
}

void putReal(RecordBuffer& out, float value, int width, int decimals) {
  if (std::isnan(value)) return putRightJustified(out, "NaN", 3, width);
  if (std::isinf(value)) return value < 0 ? putRightJustified(out, "-Inf", 4, width)
                                          : putRightJustified(out, "Inf", 3, width);
  // At most 39 integer digits and `decimals` fraction digits, with room to
  // pad the fraction on the left.
  if (decimals < 0 || decimals > kMaxDecimals) throw std::invalid_argument("F editing with too many decimals");
  char buffer[kBufferSize];
  char* scaled = buffer + decimals;
  int n = 0;
  if (!quickScaledMagnitude(value, decimals, scaled, n)) n = scaledRoundedMagnitude(value, decimals, scaled);
  const bool zero = n == 1 && scaled[0] == '0';
  if (n < decimals) {
    scaled -= decimals - n;
    std::fill(scaled, scaled + (decimals - n), '0');
    n = decimals;
  }
  char text[kBufferSize];
  int length = 0;
  if (std::signbit(value) && !zero) text[length++] = '-';
  const int integerLength = n - decimals;
  const bool integerZero = integerLength == 0 || (integerLength == 1 && scaled[0] == '0');
  if (!integerZero) {
    std::copy_n(scaled, integerLength, text + length);
    length += integerLength;
  } else if (decimals == 0) {
    text[length++] = '0';
  }
  text[length++] = '.';
  std::copy_n(scaled + integerLength, decimals, text + length);
  length += decimals;
  putRightJustified(out, text, length, width);
}

void putInteger(RecordBuffer& out, std::int32_t value, int width) {
  char buffer[16];
  int n = 0;
  std::int64_t magnitude = value;
  if (magnitude < 0) {
    buffer[n++] = '-';
    magnitude = -magnitude;
  }
  n += magnitude == 0 ? (buffer[n] = '0', 1) : integerDigits(static_cast<std::uint64_t>(magnitude), buffer + n);
  putRightJustified(out, buffer, n, width);
}

}  // namespace

void appendReal(std::string& out, float value, int width, int decimals) {
  RecordBuffer field;
  putReal(field, value, width, decimals);
  out.append(field.data(), field.size());
}

void appendInteger(std::string& out, std::int32_t value, int width) {
  RecordBuffer field;
  putInteger(field, value, width);
  out.append(field.data(), field.size());
}

std::string editReal(float value, int width, int decimals) {
  std::string out;
  appendReal(out, value, width, decimals);
  return out;
}

std::string editInteger(std::int32_t value, int width) {
  std::string out;
  appendInteger(out, value, width);
  return out;
}

void appendRecords(std::string& out, std::string_view format, std::initializer_list<OutputItem> items) {
  using detail::FormatElement;
  const auto& elements = detail::parseFormat(format);
  RecordBuffer record;
  size_t column = 0;  // 0-based current column; the record holds fewer characters or as many
  auto moveTo = [&] { record.fill(' ', column - record.size()); };
  auto endRecord = [&] {
    record.put("\r\n", 2);
    out.append(record.data(), record.size());
    record.clear();
    column = 0;
  };
  const OutputItem* next = items.begin();
  bool hasData = false;
  for (const auto& e : elements) hasData = hasData || detail::isDataElement(e);

  for (;;) {
    bool stopped = false;
    for (const auto& e : elements) {
      switch (e.kind) {
        case FormatElement::Kind::Literal:
          moveTo();
          record.put(e.text.data(), e.text.size());
          break;
        case FormatElement::Kind::Skip:
          column += static_cast<size_t>(e.width);
          continue;
        case FormatElement::Kind::NewRecord:
          endRecord();
          continue;
        case FormatElement::Kind::Integer:
        case FormatElement::Kind::Real:
        case FormatElement::Kind::Characters: {
          if (next == items.end()) {
            stopped = true;
            break;
          }
          const OutputItem& item = *next++;
          moveTo();
          if (e.kind == FormatElement::Kind::Characters) {
            // A character item fills the whole repeated group, padded with blanks.
            const size_t span =
                static_cast<size_t>(e.repeat) * static_cast<size_t>(e.width ? e.width : item.chars().size());
            const std::string_view text = item.chars().substr(0, span);
            record.put(text.data(), text.size());
            record.fill(' ', span - text.size());
          } else if (e.kind == FormatElement::Kind::Integer) {
            putInteger(record,
                       item.kind() == OutputItem::Kind::Integer ? item.integer()
                                                                : static_cast<std::int32_t>(item.real()),
                       e.width);
          } else {
            putReal(record, item.kind() == OutputItem::Kind::Real ? item.real() : static_cast<float>(item.integer()),
                    e.width, e.decimals);
          }
          break;
        }
      }
      if (stopped) break;
      column = record.size();
    }
    // Items left over after the last element start the list again on a new record.
    if (stopped || next == items.end() || !hasData) break;
    endRecord();
  }
  endRecord();
}

std::vector<std::string> formatRecords(std::string_view format, std::initializer_list<OutputItem> items) {
  std::string bytes;
  appendRecords(bytes, format, items);
  std::vector<std::string> records;
  for (size_t start = 0; start < bytes.size();) {
    const size_t end = bytes.find("\r\n", start);
    records.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return records;
}

}  // namespace cellan
