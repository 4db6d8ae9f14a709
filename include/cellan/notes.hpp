// Notes: advice that does not end the run. They go to standard error, one
// line each, behind "cellan: note: ", after the run or before a failure's
// diagnostic; they never change the report, the console output or the exit
// status. CELLAN_NOTES=off (or 0, no, false, in any case) silences them,
// for callers that treat any output on standard error as a failure.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cellan {

class TextSink;

class Notes {
 public:
  void add(std::string text) { texts_.push_back(std::move(text)); }
  void add(const std::vector<std::string>& texts) { texts_.insert(texts_.end(), texts.begin(), texts.end()); }
  const std::vector<std::string>& texts() const { return texts_; }

 private:
  std::vector<std::string> texts_;
};

// Whether the environment's CELLAN_NOTES value (null when unset) silences
// the notes: off, 0, no or false, in any case.
bool notesSilenced(const char* setting);

void writeNotes(TextSink& err, const std::vector<std::string>& notes);

// A real as a note shows it: the shortest decimal text that reads back as
// the same float.
std::string noteNumber(float value);

// Text from outside the program (a typed answer, an argument) as a note or
// a usage error shows it: each control character as an escape, \t or \x
// and two hexadecimal digits as the deck's diagnostics show one, so that
// the text stays on its line and sends nothing to a terminal.
std::string shownText(std::string_view text);

}  // namespace cellan
