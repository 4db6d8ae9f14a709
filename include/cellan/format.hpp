// The format notation under which every report record is written and every
// deck line is read: a parenthesised list of 'text', nX, Iw, Fw.d, rAw, A
// and / elements, interpreted from its text at each call.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cellan {

// One value handed to a write. Only int32, float and character fields are
// items; a double or long double must be stored (rounded) first.
class OutputItem {
 public:
  enum class Kind { Integer, Real, Characters };
  OutputItem(std::int32_t v) : kind_(Kind::Integer), integer_(v) {}
  OutputItem(float v) : kind_(Kind::Real), real_(v) {}
  OutputItem(std::string_view v) : kind_(Kind::Characters), chars_(v) {}
  OutputItem(double) = delete;
  OutputItem(long double) = delete;

  Kind kind() const { return kind_; }
  std::int32_t integer() const { return integer_; }
  float real() const { return real_; }
  std::string_view chars() const { return chars_; }

 private:
  Kind kind_;
  std::int32_t integer_ = 0;
  float real_ = 0;
  std::string_view chars_;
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
void appendRecords(std::string& out, std::string_view format, std::initializer_list<OutputItem> items);

// Renders the records of one write, each without its line end.
std::vector<std::string> formatRecords(std::string_view format, std::initializer_list<OutputItem> items);

// Fw.d and Iw output editing.
void appendReal(std::string& out, float value, int width, int decimals);
void appendInteger(std::string& out, std::int32_t value, int width);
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
bool parseRecord(std::string_view format, std::string_view line, std::initializer_list<InputItem> items,
                 FieldError& error);

}  // namespace cellan
