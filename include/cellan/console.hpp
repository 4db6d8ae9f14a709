// The console of a run: the two file-name answers in, prompts, echoes and
// progress lines out.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace cellan {

// Console lines: the break between two lines is sent at the start of the
// second one, and not after a line the user has just typed.
class Console {
 public:
  Console(std::istream& in, std::ostream& out) : in_(in), out_(out) {}
  void writeLine(std::string_view text);
  // Reads one answer line (without its line end); a closed input is a failure.
  std::string readLine(std::string_view awaited);
  void endLine();

 private:
  std::istream& in_;
  std::ostream& out_;
  bool lineOpen_ = false;
};

}  // namespace cellan
