// cellan.js: the cellan program itself under node, on the real console and
// files (emscripten's NODERAWFS), with the same arguments and standard
// input as the native program.
#include <emscripten.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "cellan/console.hpp"
#include "program/program.hpp"

int main(int argc, char** argv) {
  // Emscripten's own file-creation mask starts at 0777; the summary file's
  // mode is made from it, so it takes node's, as a native process inherits
  // its parent's.
  ::umask(static_cast<mode_t>(EM_ASM_INT({
    const mask = process.umask(0o22);
    process.umask(mask);
    return mask;
  })));
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return cellan::runProgram(arguments, cellan::processTerminal());
}
