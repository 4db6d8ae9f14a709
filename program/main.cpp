#include <string>
#include <vector>

#include "cellan/console.hpp"
#include "program/program.hpp"

// The console goes straight to the standard descriptors: no stream objects,
// no locale, nothing to set up before the dialogue starts.
int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return cellan::runProgram(arguments, cellan::processTerminal());
}
