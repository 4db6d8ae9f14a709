// The command line: a few options, then the file names that stand in for
// blank answers of the console dialogue.
#pragma once

#include <cstddef>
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
  // Whether the file names followed "--": then a name that looks like an
  // option was meant as one, and gets no note.
  bool afterEndOfOptions = false;
  // A cell instead of a deck (program/cell_door.hpp reads them); "" or
  // empty when not given.
  std::string cell, errors, centring, wavelength, dMin, limits, range;  // --cell and its companions
  std::vector<std::string> cifPaths;  // --cif, once for each file
  std::string block;                  // --block
  std::string cellsPath;              // --cells
  std::string deckPath;               // --write-deck
  // --lattice: the lattice section as text on standard output, after the
  // console dialogue.
  bool latticeSection = false;
  // Why the command line is refused (Misuse only), one line without its end.
  std::string misuse;
};

// Options begin with "-" (a lone "-" is a file name) and come before the
// file names; "--" ends them, so that a file really named "--x" can be
// given. An option's value follows it as the next argument or behind "="
// (--json=FILE). A command line without options is all file names, as it
// always was; a file name that the dialogue would cut is refused.
//
// The longest file-name argument the dialogue keeps: a longer one would be
// cut to a name the user never wrote, which may be another existing file.
constexpr std::size_t kFileNameArgumentLength = 80;
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The texts the requests print, each ending with a line end.
std::string usageText();
std::string versionText();
std::string misuseText(const CommandLine& commandLine);

}  // namespace cellan
