// The record interpreter: the records of one write, put straight into the
// caller's buffer. The caller provides recordsRoom() bytes, so no field
// checks for room; blanks go in sixteen at a time, a field is written from
// its right end, where its last digit belongs, and an Fw.d field met before
// is copied from the caller's FieldMemo. ReportFile::writeRecord is defined
// here too: it writes the usual records itself, without a call, for the
// records of a report are most of the program's writes, and a record of a
// few fields costs about as much to call as to write.
//
// That path with the field memo, measured against the plain interpreter
// (putRecords without a memo, as appendRecords writes; the test
// ReportBytes.UsualRecordsAgreeWithFieldEditingAsTable holds every usual
// record to it) on 2026-12-25: the records of the longest report take
// 34-38 us against 75-95 us (2.2-2.6x, `build/bench/cellan_bench
// --benchmark_filter=BM_LongestReportRecords --benchmark_repetitions=5`,
// BM_LongestReportRecordsPlain the plain one, which writes no file), and
// the worst-case whole run executes 0.29 against 0.81 million instructions
// in the writer (bench/callgrind_count.sh -v) and runs 7-9% faster
// (`bench/startup.sh build 2000 OTHER_CELLAN`).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "cellan/files.hpp"
#include "cellan/format.hpp"
#include "record_writer.hpp"
#include "decimal_rounding.hpp"

namespace cellan {
namespace {

// The blank fill may run up to 15 bytes past its end (within the
// kRecordOverrun that recordsRoom counts); the bytes it leaves there are
// overwritten by what follows, or lie beyond the records.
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

// The integers of a report are mostly short (the indices of the reflection
// listing, the counts of its groups): the text of each from -99 to 999,
// right-justified in three columns, with a fourth byte, a blank, after it
// so that one four-byte store puts it. Each fits in an Iw of w >= 3.
constexpr int kShortIntegerLow = -99;
constexpr int kShortIntegerHigh = 999;
struct ShortIntegers {
  char text[kShortIntegerHigh - kShortIntegerLow + 1][4];
  constexpr ShortIntegers() : text() {
    for (int v = kShortIntegerLow; v <= kShortIntegerHigh; ++v) {
      char* const t = text[v - kShortIntegerLow];
      const int magnitude = v < 0 ? -v : v;
      t[0] = t[1] = t[3] = ' ';
      t[2] = static_cast<char>('0' + magnitude % 10);
      if (magnitude >= 10) t[1] = static_cast<char>('0' + magnitude / 10 % 10);
      if (magnitude >= 100) t[0] = static_cast<char>('0' + magnitude / 100);
      if (v < 0) t[magnitude >= 10 ? 0 : 1] = '-';
    }
  }
};
constexpr ShortIntegers kShortIntegers;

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

// The characters of a literal at `at`, exactly: no byte after it changes,
// for they may be the blanks of a pass filled beforehand. Two overlapping
// stores of 8, 4 or 1 bytes put a short one; every load lies inside it.
[[gnu::always_inline]] inline char* putLiteral(char* at, const char* from, std::size_t length) {
  if (length >= 16) {
    for (std::size_t i = 0; i + 16 < length; i += 16) std::memcpy(at + i, from + i, 16);
    std::memcpy(at + length - 16, from + length - 16, 16);
  } else if (length >= 8) {
    std::memcpy(at, from, 8);
    std::memcpy(at + length - 8, from + length - 8, 8);
  } else if (length >= 4) {
    std::memcpy(at, from, 4);
    std::memcpy(at + length - 4, from + length - 4, 4);
  } else if (length > 0) {
    at[0] = from[0];
    at[length / 2] = from[length / 2];
    at[length - 1] = from[length - 1];
  }
  return at + length;
}

// Blanks over the `length` bytes of a pass at `from`: sixty-four of them
// whatever the length, which is what most passes hold and what the overrun
// after the room of a pass allows, and the rest sixteen at a time, at most
// 15 bytes past them.
[[gnu::always_inline]] inline void fillPass(char* from, std::size_t length) {
  std::memcpy(from, kBlanks, 16);
  std::memcpy(from + 16, kBlanks, 16);
  std::memcpy(from + 32, kBlanks, 16);
  std::memcpy(from + 48, kBlanks, 16);
  for (std::size_t i = 64; i < length; i += 16) std::memcpy(from + i, kBlanks, 16);
}

// A character item fills the whole repeated group of an rAw or rA, padded
// with blanks.
char* putCharacters(char* from, char* at, std::string_view chars, const FormatElement& e) {
  fillBlanks(from, at);
  const std::size_t span = static_cast<std::size_t>(e.repeat) * (e.width ? e.width : chars.size());
  const std::string_view text = chars.substr(0, span);
  std::memcpy(at, text.data(), text.size());
  fillBlanks(at + text.size(), at + span);
  return at + span;
}

[[noreturn]] void wrongKind(const RecordFormat& format, const FormatElement& e) {
  throw std::logic_error("an item of the wrong kind for " + std::string(format.textOf(e)) + " in " +
                         std::string(format.text()));
}

char* endRecord(char* written) {
  std::memcpy(written, "\r\n", 2);
  return written + 2;
}

// One pass over the elements from `from` on, at `written`, and where it
// ends. With kMemo, the Fw.d fields of w <= 16 are looked up in, and kept
// in, `memo`. With kChecked the items may run out in the pass: a data
// element with no item left ends it, and the write; without, there is an
// item for every data element, and no element asks. The kinds are tested
// in the order of their frequency in a report.
//
// A pass under a description without a bare A has at most passRoom() - 2
// bytes before its record end, so it is filled with blanks before it
// starts (kFilled): no element then fills the columns before it, and every
// element leaves blanks, or nothing, past its own end. Under a bare A the
// columns of an element depend on the items, and each element fills its
// blanks itself.
template <bool kMemo, bool kFilled, bool kChecked>
char* pass(char* written, const RecordFormat& format, const FormatElement* from, const OutputItem*& next,
           const OutputItem* end, FieldMemo* memo) {
  using Kind = FormatElement::Kind;
  const FormatElement* const last = format.elements().data() + format.elements().size();
  // `written` ends what the records hold. The nX before an element are
  // passed over from there and become blanks only when the element writes
  // after them; a data element without an item, or a record end, goes at
  // `written` itself.
  for (const FormatElement* e = from; e != last; ++e) {
    char* const at = written + e->skip;
    if (e->kind == Kind::Real) {
      if (kChecked && next == end) return written;
      if (next->kind() != OutputItem::Kind::Real) wrongKind(format, *e);
      const float value = next->real();
      ++next;
      if (kMemo && e->width <= FieldMemo::kWidest) {
        // A kept field is copied with the blanks after it up to 16, which
        // the room of the write allows; they fall on blanks of the record,
        // or on what follows and overwrites them.
        const std::uint64_t key = FieldMemo::key(value, e->width, e->decimals);
        if (const char* kept = memo->find(key)) {
          if constexpr (!kFilled) fillBlanks(written, at);
          std::memcpy(at, kept, FieldMemo::kWidest);
          written = at + e->width;
        } else {
          written = putReal(written, at, value, e->width, e->decimals);
          memo->keep(key, at, e->width);
        }
      } else {
        written = putReal(written, at, value, e->width, e->decimals);
      }
    } else if (e->kind == Kind::Integer) {
      if (kChecked && next == end) return written;
      if (next->kind() != OutputItem::Kind::Integer) wrongKind(format, *e);
      const std::int32_t value = next->integer();
      ++next;
      // A short integer in the three columns at the field's end, over
      // blanks up to there; the store's fourth byte, a blank, lies past
      // the field's end.
      const auto index = static_cast<std::uint32_t>(value - kShortIntegerLow);
      if (e->width >= 3 && index <= kShortIntegerHigh - kShortIntegerLow) {
        char* const fieldEnd = at + e->width;
        if constexpr (!kFilled) fillBlanks(written, fieldEnd - 3);
        std::memcpy(fieldEnd - 3, kShortIntegers.text[index], 4);
        written = fieldEnd;
      } else {
        written = putInteger(written, at, value, e->width);
      }
    } else if (e->kind == Kind::Literal) {
      if constexpr (!kFilled) fillBlanks(written, at);
      written = putLiteral(at, format.text().data() + e->textStart, e->textLength);
    } else if (e->kind == Kind::NewRecord) {
      written = endRecord(written);
    } else {
      if (kChecked && next == end) return written;
      if (next->kind() != OutputItem::Kind::Characters) wrongKind(format, *e);
      written = putCharacters(written, at, next->chars(), *e);
      ++next;
    }
  }
  return written;
}

// The records of one write.
template <bool kMemo, bool kFilled>
char* interpret(char* out, const RecordFormat& format, std::initializer_list<OutputItem> items, FieldMemo* memo) {
  const FormatElement* const first = format.elements().data();
  const OutputItem* next = items.begin();
  const OutputItem* const end = items.end();
  const auto data = static_cast<std::ptrdiff_t>(format.dataElementCount());
  char* written = out;
  if (format.elements().empty()) return endRecord(written);  // (80X) and the like: an empty record
  for (;;) {
    if constexpr (kFilled) fillPass(written, format.passRoom() - 2);
    if (end - next < data) return endRecord(pass<kMemo, kFilled, true>(written, format, first, next, end, memo));
    written = pass<kMemo, kFilled, false>(written, format, first, next, end, memo);
    // Items left over after the last element start the list again on a new record.
    if (next == end || data == 0) return endRecord(written);
    written = endRecord(written);
  }
}

template <bool kMemo>
char* interpret(char* out, const RecordFormat& format, std::initializer_list<OutputItem> items, FieldMemo* memo) {
  if (format.bareCharactersRepeat() == 0) return interpret<kMemo, true>(out, format, items, memo);
  return interpret<kMemo, false>(out, format, items, memo);
}

}  // namespace

char* putRecords(char* out, const RecordFormat& format, std::initializer_list<OutputItem> items, FieldMemo* memo) {
  return memo ? interpret<true>(out, format, items, memo) : interpret<false>(out, format, items, nullptr);
}

namespace {

// Where the usual elements of a pass stop: the element, its item and the
// end of what the record holds.
struct Stop {
  const FormatElement* element;
  const OutputItem* next;
  char* written;
};

// The elements of a pass from `stop` on that are of the usual kinds, written
// without a call: a kept Fw.d field, a short integer, a literal. True when
// they are all there were; otherwise `stop` is the first of another kind.
// Every data element has an item, and the pass is filled with blanks.
[[gnu::always_inline]] inline bool putUsualElements(FieldMemo& memo, const RecordFormat& format, Stop& stop) {
  using Kind = FormatElement::Kind;
  const FormatElement* const last = format.elements().data() + format.elements().size();
  char* written = stop.written;
  const OutputItem* next = stop.next;
  for (const FormatElement* e = stop.element; e != last; ++e) {
    char* const at = written + e->skip;
    if (e->kind == Kind::Real) {
      // No field of w > 16 is kept: under its key nothing is found.
      const char* const kept = next->kind() == OutputItem::Kind::Real
                                   ? memo.find(FieldMemo::key(next->real(), e->width, e->decimals))
                                   : nullptr;
      if (!kept) [[unlikely]] {
        stop = {e, next, written};
        return false;
      }
      std::memcpy(at, kept, FieldMemo::kWidest);  // the field and blanks, as in pass()
      written = at + e->width;
      ++next;
    } else if (e->kind == Kind::Integer) {
      if (next->kind() != OutputItem::Kind::Integer) {
        stop = {e, next, written};
        return false;
      }
      const std::size_t index = static_cast<std::uint32_t>(next->integer() - kShortIntegerLow);
      if (e->width < 3 || index > kShortIntegerHigh - kShortIntegerLow) {
        stop = {e, next, written};
        return false;
      }
      written = at + e->width;
      std::memcpy(written - 3, kShortIntegers.text[index], 4);  // as in pass()
      ++next;
    } else if (e->kind == Kind::Literal) {
      written = putLiteral(at, format.text().data() + e->textStart, e->textLength);
    } else {
      stop = {e, next, written};
      return false;
    }
  }
  stop.written = written;
  return true;
}

}  // namespace

// The common write: one pass that uses every item, under a description
// without a bare A, into a buffer with room for it. Its usual elements are
// written here; an Fw.d field not kept is converted, and the usual ones
// after it go on here again; at the first element of another kind the
// general interpreter goes on with the rest of the pass. Any other write
// goes to the general interpreter whole. No record is counted as buffered
// before it is whole.
void ReportFile::writeRecord(const RecordFormat& format, std::initializer_list<OutputItem> items) {
  if (items.size() != static_cast<std::size_t>(format.dataElementCount()) || format.bareCharactersRepeat() != 0 ||
      buffered_ + format.passRoom() + kRecordOverrun > writable_)
    return writeRecords(format, items);
  Stop stop{format.elements().data(), items.begin(), buffer_.get() + buffered_};
  fillPass(stop.written, format.passRoom() - 2);
  if (!putUsualElements(*memo_, format, stop)) return resumeRecords(format, stop.element, stop.next, stop.written);
  buffered_ = static_cast<std::size_t>(endRecord(stop.written) - buffer_.get());
}

[[gnu::noinline]] void ReportFile::writeRecords(const RecordFormat& format, std::initializer_list<OutputItem> items) {
  makeRoom(recordsRoom(format, items));
  char* const buffer = buffer_.get();
  buffered_ = static_cast<std::size_t>(interpret<true>(buffer + buffered_, format, items, memo_.get()) - buffer);
}

[[gnu::noinline]] void ReportFile::resumeRecords(const RecordFormat& format, const FormatElement* from,
                                                 const OutputItem* next, char* written) {
  Stop stop{from, next, written};
  for (;;) {
    const FormatElement& e = *stop.element;
    if (e.kind != FormatElement::Kind::Real || stop.next->kind() != OutputItem::Kind::Real ||
        e.width > FieldMemo::kWidest)
      break;
    // As in pass(): an Fw.d field not kept, converted and kept.
    char* const at = stop.written + e.skip;
    stop.written = putReal(stop.written, at, stop.next->real(), e.width, e.decimals);
    memo_->keep(FieldMemo::key(stop.next->real(), e.width, e.decimals), at, e.width);
    ++stop.element;
    ++stop.next;
    if (putUsualElements(*memo_, format, stop)) {
      buffered_ = static_cast<std::size_t>(endRecord(stop.written) - buffer_.get());
      return;
    }
  }
  // There is an item for each data element from here on.
  const OutputItem* end = stop.next;
  for (const FormatElement* e = stop.element; e != format.elements().data() + format.elements().size(); ++e)
    if (e->isData()) ++end;
  written = pass<true, true, false>(stop.written, format, stop.element, stop.next, end, memo_.get());
  buffered_ = static_cast<std::size_t>(endRecord(written) - buffer_.get());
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
