/*
 * Compares each file name with the count `used` and writes at most one note for it, in
 * command-line order: names below that index served as files, later ones went unused.
 */
#include "program/argument_notes.hpp"

namespace cellan {
namespace {

// A lone "-" is no option here, and the size test also keeps an empty argument out.
bool looksLikeOption(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

}  // namespace

std::vector<std::string> argumentNotes(const CommandLine& commandLine, std::size_t used) {
  std::vector<std::string> notes;
  const std::vector<std::string>& names = commandLine.fileNames;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // After "--" a name like an option was written as one on purpose.
    const bool optionLike = looksLikeOption(names[i]) && !commandLine.afterEndOfOptions;
    if (i < used) {
      if (optionLike)
        notes.push_back("the argument " + names[i] +
                        " was taken as a file name: options come before the file names (\"--\" before the names "
                        "says that such a name is meant)");
    } else if (optionLike) {
      // With `used` 1 and names "a", "-x", only "-x" gets a note, this one; after "--" it gets the
      // next.
      notes.push_back("the argument " + names[i] + " was not used: options come before the file names");
    } else {
      notes.push_back("the argument " + names[i] +
                      " was not used: file-name arguments stand only for blank answers to the two prompts, the "
                      "first for the deck and the next for the report");
    }
  }
  return notes;
}

}  // namespace cellan
