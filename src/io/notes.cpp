#include "cellan/notes.hpp"
#include "cellan/console.hpp"

#include <charconv>
#include <cstring>
#include <string>

namespace cellan {

// The usual spellings of "no" in an environment switch, in any case.
bool notesSilenced(const char* setting) {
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
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

}  // namespace cellan
