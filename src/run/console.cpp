#include <istream>
#include <ostream>
#include <string>

#include "cellan/failure.hpp"
#include "cellan/console.hpp"

namespace cellan {

void Console::writeLine(std::string_view text) {
  if (lineOpen_) out_ << '\n';
  out_ << text << std::flush;
  lineOpen_ = true;
}

std::string Console::readLine(std::string_view awaited) {
  std::string line;
  if (!std::getline(in_, line)) {
    if (lineOpen_) out_ << '\n' << std::flush;
    lineOpen_ = false;
    failFile(FileOperation::Read, "console", "the console input ended while " + std::string(awaited) + " was awaited");
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  lineOpen_ = false;
  return line;
}

void Console::endLine() {
  if (lineOpen_) out_ << '\n' << std::flush;
  lineOpen_ = false;
}

}  // namespace cellan
