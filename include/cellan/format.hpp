// The format notation under which every report record is written and every
// deck line is read: a parenthesised list of 'text', nX, Iw, Fw.d, rAw, A
// and / elements. A description written in the program is parsed by the
// compiler into a RecordFormat, once; a malformed one does not compile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cellan/bit_cast.hpp"

namespace cellan {

// One element of a description. The nX before an element are not elements
// of their own but its `skip`: the columns moved over first. nX at the end
// of a description changes nothing, on output (columns passed over at the
// end of a record are not written) or on input (nothing after it is read),
// and is dropped. A literal holding a doubled apostrophe is kept as
// consecutive literals, each a run of the description's own text (the first
// ending with one of the two apostrophes).
struct FormatElement {
  enum class Kind : std::uint8_t { Literal, Integer, Real, Characters, NewRecord };
  Kind kind = Kind::Literal;
  std::uint8_t decimals = 0;     // d of Fw.d
  std::uint16_t skip = 0;        // the sum of the n of the nX just before
  std::uint16_t repeat = 0;      // r of rAw (1 for A and Aw); 0 for the other kinds
  std::uint16_t width = 0;       // w of Iw, Fw.d, Aw (0 for a bare A)
  std::uint16_t textStart = 0;   // the literal's characters, or the element as written ("F10.6"),
  std::uint16_t textLength = 0;  // as a part of the description

  constexpr bool isData() const { return kind == Kind::Integer || kind == Kind::Real || kind == Kind::Characters; }
};

// Throws std::logic_error: a malformed description is a programming error.
[[noreturn]] void rejectFormat(std::string_view text, const char* why);

// A description parsed into its elements. It refers to its text rather than
// copying it (the literals and element names are parts of that text): a
// string literal lives as long as the program.
class RecordFormat {
 public:
  static constexpr int kMaxElements = 8;  // the longest description of the program has 6
  static constexpr int kMaxWidth = 4096;
  static constexpr int kMaxDecimals = 64;

  // A description written in the program, a string literal or a constexpr
  // const char*: parsed at compile time. A choice made at run time between
  // two literals is a pointer that is no constant; write it as a choice
  // between two RecordFormats (`c ? RecordFormat("(...)") : RecordFormat("(...)")`).
  consteval RecordFormat(const char* text) : RecordFormat(std::string_view(text), Parse{}) {}

  // A description built at run time (only tests need one); `text` must
  // outlive the result. Throws std::logic_error when it is malformed.
  static RecordFormat parse(std::string_view text) { return RecordFormat(text, Parse{}); }

  constexpr std::string_view text() const { return {text_, size_}; }
  constexpr std::span<const FormatElement> elements() const { return {elements_.data(), count_}; }
  constexpr std::string_view textOf(const FormatElement& e) const { return text().substr(e.textStart, e.textLength); }
  constexpr int dataElementCount() const { return dataCount_; }
  // The most bytes one pass over the elements writes, record ends included,
  // apart from the characters of items under a bare A.
  constexpr std::size_t passRoom() const { return passRoom_; }
  // The largest r of a bare rA element, 0 when there is none.
  constexpr int bareCharactersRepeat() const { return bareRepeat_; }

 private:
  struct Parse {};

  constexpr RecordFormat(std::string_view text, Parse) : text_(text.data()), size_(0) {
    if (text.size() < 2 || text.front() != '(' || text.back() != ')') rejectFormat(text, "no parentheses");
    if (text.size() > 0xffff) rejectFormat(text, "longer than 65535 characters");
    size_ = static_cast<std::uint16_t>(text.size());
    const std::size_t end = text.size() - 1;
    std::size_t i = 1;
    int skip = 0;
    while (i < end) {
      const char c = text[i];
      if (c == ',' || c == ' ') {
        ++i;
        continue;
      }
      if (c == '\'') {
        // A doubled apostrophe inside a literal stands for one apostrophe.
        std::size_t start = ++i;
        for (;;) {
          if (i >= end) rejectFormat(text, "unterminated literal");
          if (text[i] != '\'') {
            ++i;
          } else if (i + 1 < end && text[i + 1] == '\'') {
            add(text, FormatElement::Kind::Literal, start, i + 1 - start, skip);
            i += 2;
            start = i;
          } else {
            add(text, FormatElement::Kind::Literal, start, i - start, skip);
            ++i;
            break;
          }
        }
        continue;
      }
      if (c == '/') {
        add(text, FormatElement::Kind::NewRecord, i, 1, skip);
        ++i;
        continue;
      }
      const std::size_t start = i;
      const int count = readNumber(text, end, i);
      if (i >= end) rejectFormat(text, "element without a letter");
      const char letter = text[i++];
      FormatElement e;
      switch (letter) {
        case 'X':
        case 'x':
          if (count < 0) rejectFormat(text, "X without a count");
          if (skip + count > kMaxWidth) rejectFormat(text, "more than 4096 columns of X in a row");
          skip += count;
          passRoom_ += static_cast<std::uint32_t>(count);
          continue;
        case 'I':
        case 'i': {
          const int w = readNumber(text, end, i);
          if (count >= 0 || w <= 0) rejectFormat(text, "bad I element");
          e.kind = FormatElement::Kind::Integer;
          e.width = static_cast<std::uint16_t>(w);
          break;
        }
        case 'F':
        case 'f': {
          const int w = readNumber(text, end, i);
          if (count >= 0 || w <= 0 || i >= end || text[i] != '.') rejectFormat(text, "bad F element");
          ++i;
          const int d = readNumber(text, end, i);
          if (d < 0 || d > kMaxDecimals) rejectFormat(text, "bad F element");
          e.kind = FormatElement::Kind::Real;
          e.width = static_cast<std::uint16_t>(w);
          e.decimals = static_cast<std::uint8_t>(d);
          break;
        }
        case 'A':
        case 'a': {
          const int w = readNumber(text, end, i);
          if (count == 0 || w == 0) rejectFormat(text, "bad A element");
          e.kind = FormatElement::Kind::Characters;
          e.repeat = static_cast<std::uint16_t>(count < 0 ? 1 : count);
          e.width = static_cast<std::uint16_t>(w < 0 ? 0 : w);
          break;
        }
        default:
          rejectFormat(text, "unknown element");
      }
      e.textStart = static_cast<std::uint16_t>(start);
      e.textLength = static_cast<std::uint16_t>(i - start);
      push(text, e, skip);
    }
    passRoom_ += 2;  // the last record's end
  }

  // A number of at most four digits at `i`, or -1 when there is no digit.
  static constexpr int readNumber(std::string_view text, std::size_t end, std::size_t& i) {
    int n = -1;
    while (i < end && text[i] >= '0' && text[i] <= '9') {
      n = (n < 0 ? 0 : n * 10) + (text[i] - '0');
      if (n > kMaxWidth) rejectFormat(text, "a count or width above 4096");
      ++i;
    }
    return n;
  }

  constexpr void add(std::string_view text, FormatElement::Kind kind, std::size_t start, std::size_t length,
                     int& skip) {
    FormatElement e;
    e.kind = kind;
    e.textStart = static_cast<std::uint16_t>(start);
    e.textLength = static_cast<std::uint16_t>(length);
    push(text, e, skip);
  }

  // `skip` is the nX read since the last element; they go with this one.
  constexpr void push(std::string_view text, FormatElement e, int& skip) {
    if (count_ == kMaxElements) rejectFormat(text, "more than 8 elements besides nX");
    e.skip = static_cast<std::uint16_t>(skip);
    skip = 0;
    elements_[count_++] = e;
    switch (e.kind) {
      case FormatElement::Kind::Literal:
        passRoom_ += e.textLength;
        break;
      case FormatElement::Kind::NewRecord:
        passRoom_ += 2;
        break;
      case FormatElement::Kind::Characters:
        passRoom_ += static_cast<std::uint32_t>(e.repeat) * e.width;
        if (e.width == 0 && e.repeat > bareRepeat_) bareRepeat_ = e.repeat;
        ++dataCount_;
        break;
      case FormatElement::Kind::Integer:
      case FormatElement::Kind::Real:
        ++dataCount_;
        passRoom_ += e.width;
        break;
    }
  }

  // In an order without padding between them: clang 14 lays out a
  // constant-evaluated object of this type without the padding bytes, and
  // reads it at run time with them.
  const char* text_;
  std::uint32_t passRoom_ = 0;
  std::uint16_t size_;
  std::uint16_t bareRepeat_ = 0;
  std::uint8_t count_ = 0;
  std::uint8_t dataCount_ = 0;
  std::array<FormatElement, kMaxElements> elements_{};
};

// One value handed to a write. Only int32, float and character fields are
// items; a double or long double must be stored (rounded) first. An item of
// another kind than its element (a float under Iw) is a programming error.
class OutputItem {
 public:
  enum class Kind : std::uint8_t { Integer, Real, Characters };
  OutputItem(std::int32_t v) : kind_(Kind::Integer) { value_.integer = v; }
  OutputItem(float v) : kind_(Kind::Real) { value_.real = v; }
  OutputItem(std::string_view v) : kind_(Kind::Characters), size_(static_cast<std::uint32_t>(v.size())) {
    if (v.size() > 0xffffffffu) throw std::length_error("a character item of more than 2^32 - 1 characters");
    value_.chars = v.data();
  }
  OutputItem(double) = delete;
  OutputItem(long double) = delete;

  Kind kind() const { return kind_; }
  std::int32_t integer() const { return value_.integer; }
  float real() const { return value_.real; }
  std::string_view chars() const { return {value_.chars, size_}; }

 private:
  // Sixteen bytes: a write's items are built on the caller's stack at every call.
  Kind kind_;
  std::uint32_t size_ = 0;  // the number of characters of a character item
  union {
    std::int32_t integer;
    float real;
    const char* chars;
  } value_;  // the member named by kind_
};

// One field filled by a read.
class InputItem {
 public:
  enum class Kind { Integer, Real, Characters };
  InputItem(std::int32_t* v) : kind_(Kind::Integer), integer_(v) {}
  InputItem(float* v) : kind_(Kind::Real), real_(v) {}
  InputItem(std::span<char> v) : kind_(Kind::Characters), chars_(v) {}

  Kind kind() const { return kind_; }
  std::int32_t* integer() const { return integer_; }
  float* real() const { return real_; }
  std::span<char> chars() const { return chars_; }

 private:
  Kind kind_;
  std::int32_t* integer_ = nullptr;
  float* real_ = nullptr;
  std::span<char> chars_;
};

// Appends the records of one write to `out`, each ended by CR LF.
void appendRecords(std::string& out, const RecordFormat& format, std::initializer_list<OutputItem> items);

// Renders the records of one write, each without its line end.
std::vector<std::string> formatRecords(const RecordFormat& format, std::initializer_list<OutputItem> items);

// Fw.d and Iw output editing of one field.
std::string editReal(float value, int width, int decimals);
std::string editInteger(std::int32_t value, int width);

// Why a field of a deck line could not be converted.
struct FieldError {
  int firstColumn;  // 1-based
  int lastColumn;
  std::string element;  // "F10.6", "I3", ...
  std::string text;     // the characters of the field as found
  std::string problem;
};

// Converts the fields of one line into the items; returns false and fills
// `error` when a field is not a valid number for its element.
bool parseRecord(const RecordFormat& format, std::string_view line, std::initializer_list<InputItem> items,
                 FieldError& error);

}  // namespace cellan
