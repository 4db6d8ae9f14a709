// Notes on the command line's file names: an argument that looks like an
// option but stands among the names, and an argument that no blank answer
// took. The run itself is not changed by them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cellan/command_line.hpp"

namespace cellan {

// `used`: how many of the names, from the first, stood in for blank answers.
std::vector<std::string> argumentNotes(const CommandLine& commandLine, std::size_t used);

}  // namespace cellan
