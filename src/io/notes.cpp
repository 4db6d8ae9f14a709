/*
 * Reads an on/off switch, writes notes one to a line, and renders floats and control characters as
 * printable text.
 */
#include "cellan/notes.hpp"
#include "cellan/shortest_chars.hpp"
#include "cellan/console.hpp"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

namespace cellan {

// The usual spellings of "no" in an environment switch, in any case.
bool notesSilenced(const char* setting) {
  // An unset variable, which getenv reports as null, leaves the notes on.
  if (setting == nullptr) return false;
  std::string word(setting);
  for (char& c : word)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return word == "off" || word == "0" || word == "no" || word == "false";
}

void writeNotes(TextSink& err, const std::vector<std::string>& notes) {
  for (const std::string& text : notes) err << "cellan: note: " << text << '\n';
  err.flush();
}

std::string noteNumber(float value) {
  // Room enough: a shortest float takes at most 15 characters (sign, nine digits, point, four of
  // exponent).
  char text[32];
  const auto end = cellan::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

std::string shownText(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    // Unsigned, or bytes from 0x80 up, as in UTF-8, could compare below 0x20 and be escaped.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\t') {
      shown += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      shown += hex;
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace cellan
