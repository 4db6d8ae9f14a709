// The command line: a few options, then the file names that stand in for
// blank answers of the console dialogue.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cellan {

// What the command line asks for.
enum class Request {
  Analysis,  // the dialogue and the run
  Help,      // the usage text on standard output
  Version,   // the version line on standard output
  Misuse,    // a usage error: a diagnostic on standard error, exit status 1
};

struct CommandLine {
  Request request = Request::Analysis;
  // Substitutes for blank file-name answers, in order (Analysis only).
  std::vector<std::string> fileNames;
  // Where the JSON summary of the run goes (--json FILE); "" for none.
  std::string summaryPath;
  // --lattice: the lattice section as text on standard output, after the
  // console dialogue.
  bool latticeSection = false;
  // Why the command line is refused (Misuse only), one line without its end.
  std::string misuse;
};

// Options begin with "--" (or are "-h") and come before the file names;
// "--" ends them, so that a file really named "--x" can be given. A
// command line without options is all file names, as it always was.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The texts the requests print, each ending with a line end.
std::string usageText();
std::string versionText();
std::string misuseText(const CommandLine& commandLine);

}  // namespace cellan
