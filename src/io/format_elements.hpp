// The parsed form of a format description.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cellan::detail {

struct FormatElement {
  enum class Kind { Literal, Skip, Integer, Real, Characters, NewRecord };
  Kind kind = Kind::Skip;
  int repeat = 1;    // rAw
  int width = 0;     // w of Iw, Fw.d, Aw (0 for a bare A); n of nX
  int decimals = 0;  // d of Fw.d
  std::string text;  // the literal, or the element as written ("F10.6")
};

// Parses "(10X,F10.6,'TEXT',/)"; a malformed description is a programming
// error and throws std::logic_error.
const std::vector<FormatElement>& parseFormat(std::string_view format);

inline bool isDataElement(const FormatElement& e) {
  return e.kind == FormatElement::Kind::Integer || e.kind == FormatElement::Kind::Real ||
         e.kind == FormatElement::Kind::Characters;
}

}  // namespace cellan::detail
