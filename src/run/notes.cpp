/*
 * Decides from a setting whether notes are silenced, writes them as prefixed lines to a sink, and
 * formats floats for their text.
 */
#include "cellan/notes.hpp"
#include "cellan/console.hpp"

#include <cstring>

#include "cellan/shortest_chars.hpp"

namespace cellan {

// Null, or a text other than exactly "off", leaves the notes on.
bool notesSilenced(const char* setting) { return setting != nullptr && std::strcmp(setting, "off") == 0; }

void writeNotes(TextSink& err, const std::vector<std::string>& notes) {
  for (const std::string& text : notes) err << "cellan: note: " << text << '\n';
  err.flush();
}

std::string noteNumber(float value) {
  char text[32];
  const auto end = cellan::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

}  // namespace cellan
