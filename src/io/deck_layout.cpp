// The words in which diagnostics and notes name the deck's lines and
// columns, made from the layout table.
#include "cellan/deck_layout.hpp"

#include <charconv>

namespace cellan {
namespace {

std::string range(int first, int last) {
  return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

// The number at `text[at]` on, and `at` moved past it (the table's
// placeholders are checked when it is compiled).
int readIndex(std::string_view text, std::size_t& at) {
  int value = 0;
  at = static_cast<std::size_t>(std::from_chars(text.data() + at, text.data() + text.size(), value).ptr - text.data());
  return value;
}

}  // namespace

std::string columnsText(DeckColumns columns) {
  return (columns.first == columns.last ? "column " : "columns ") + range(columns.first, columns.last);
}

std::string columnsText(const DeckLine& line, int from, int to) {
  if (from == to) return columnsText(line.columns(from));
  std::string text = "columns ";
  for (int i = from; i <= to; ++i) {
    const DeckColumns c = line.columns(i);
    text += (i == from ? "" : ", ") + range(c.first, c.last);
  }
  return text;
}

std::string placeText(DeckFieldRef field) {
  return "line " + std::to_string(field.lineNumber()) + ", " + columnsText(field.columns());
}

std::string linesText(DeckFieldRef first, DeckFieldRef last) {
  return (first.lineNumber() == last.lineNumber() ? "line " : "lines ") + range(first.lineNumber(), last.lineNumber());
}

std::string lineContent(const DeckLine& line) {
  const std::string_view text = line.content;
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] != '{') {
      out += text[at++];
      continue;
    }
    int from = 0, to = line.fieldCount() - 1;
    if (text[++at] != '}') {
      from = to = readIndex(text, at) - 1;
      if (text[at] == '-') to = readIndex(text, ++at) - 1;
    }
    ++at;  // the closing brace
    out += columnsText(line, from, to);
  }
  return out;
}

}  // namespace cellan
