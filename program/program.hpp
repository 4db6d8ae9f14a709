// The cellan program: the command line, then the run on the process's
// console and on the files it names.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cellan/console.hpp"

namespace cellan {

// The whole program: the command line, the dialogue, the phases, the notes
// (unless CELLAN_NOTES=off) and the diagnostics; returns the exit status.
// With --json FILE the run's JSON summary is written there too, whole or not
// at all, whether the run completes or fails.
int runProgram(const std::vector<std::string>& arguments, Terminal terminal);
// The same on given streams, for runs in-process.
int runProgram(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out, std::ostream& err);

// Writes `text` to `path` whole or not at all; a failure, or a path that
// names the deck or the report, is a WRITE failure of `path`.
void writeSummaryFile(const std::string& path, std::string_view text, const std::string& deck,
                      const std::string& report);

}  // namespace cellan
