// The option table and the texts of --help, --version and a usage error.
#include "cellan/command_line.hpp"

#include <algorithm>
#include <array>

#include "cellan/notes.hpp"

namespace cellan {
namespace {

// One option. An option that stands alone is refused beside any other
// argument: it answers a question about the program, not about a run. An
// option with a value takes the next argument into the field `value` of
// the command line (named `valueName` in the help).
struct OptionRule {
  std::string_view name;
  std::string_view alias;  // "" when none
  Request request;
  bool standsAlone;
  std::string_view help;
  // A pointer to member, null for an option without a value. A row sets either this or `values`;
  // the parser looks at `values` first, so a row with both would fill only that one.
  std::string CommandLine::*value = nullptr;
  std::string_view valueName = "";
  std::vector<std::string> CommandLine::*values = nullptr;  // an option that may be given again
  bool CommandLine::*flag = nullptr;  // --lattice: a switch the option sets
};

// The one table behind both the parser and the option list of the help, whose order is the order
// of these rows. The initializers are positional, so a row that sets only a later field must fill
// the ones before it, as --cif does with nullptr for `value`.
constexpr std::array kOptions{
    OptionRule{"--help", "-h", Request::Help, true, "print this help and stop"},
    OptionRule{"--version", "", Request::Version, true, "print the version and stop"},
    OptionRule{"--json", "", Request::Analysis, false, "also write a JSON summary of the run to FILE",
               &CommandLine::summaryPath, "FILE"},
    OptionRule{"--cell", "", Request::Analysis, false, "the cell \"a b c alpha beta gamma\" instead of a deck",
               &CommandLine::cell, "CELL"},
    OptionRule{"--errors", "", Request::Analysis, false, "with --cell: the six errors (default: as written)",
               &CommandLine::errors, "ERRORS"},
    OptionRule{"--centring", "", Request::Analysis, false, "with --cell: P, A, B, C, I, F or R (default P)",
               &CommandLine::centring, "LETTER"},
    OptionRule{"--wavelength", "", Request::Analysis, false, "angstrom (default: the CIF's, or Cu K-alpha1)",
               &CommandLine::wavelength, "L"},
    OptionRule{"--dmin", "", Request::Analysis, false, "the d threshold (default: half the wavelength)",
               &CommandLine::dMin, "D"},
    OptionRule{"--limits", "", Request::Analysis, false, "index limits \"h k l\" (default: all d above D)",
               &CommandLine::limits, "HKL"},
    OptionRule{"--range", "", Request::Analysis, false, "the matrix range (default 1)",
               &CommandLine::range, "N"},
    OptionRule{"--cif", "", Request::Analysis, false, "the cell of a CIF instead of a deck (may be repeated)",
               nullptr, "FILE", &CommandLine::cifPaths},
    OptionRule{"--block", "", Request::Analysis, false, "with one --cif: the data block to read",
               &CommandLine::block, "NAME"},
    OptionRule{"--cells", "", Request::Analysis, false, "many cells, one a line, as JSON Lines on stdout",
               &CommandLine::cellsPath, "FILE"},
    OptionRule{"--write-deck", "", Request::Analysis, false, "write the deck of --cell or --cif to FILE and stop",
               &CommandLine::deckPath, "FILE"},
    // --lattice
    OptionRule{"--lattice", "", Request::Analysis, false,
               "also print the lattice within the deck's errors and the lattices nearby on standard output",
               nullptr, "", nullptr, &CommandLine::latticeSection},
};

constexpr std::string_view kEndOfOptions = "--";

// Any argument that begins with "-" but "-" itself, which names a file.
bool looksLikeOption(std::string_view argument) { return argument.size() > 1 && argument[0] == '-'; }

// Matches the whole name, so an abbreviation such as "--js" is unknown. The result points into the
// constant table and stays valid; it is null when no row matches.
const OptionRule* findOption(std::string_view name) {
  for (const OptionRule& o : kOptions)
    if (name == o.name || (!o.alias.empty() && name == o.alias)) return &o;
  return nullptr;
}

// Whether the dialogue, which cuts an argument to its first 80 characters
// and trims the blanks, would open another name than the one given.
bool cutByTheDialogue(std::string_view argument) {
  // Blanks beyond the limit do no harm, since trimming drops them anyway: 80 letters followed by 3
  // blanks pass, 81 letters are refused.
  return argument.size() > kFileNameArgumentLength &&
         argument.find_first_not_of(' ', kFileNameArgumentLength) != std::string_view::npos;
}

// Starts from a fresh CommandLine, so nothing parsed before the error reaches the caller.
CommandLine misuse(std::string why) {
  CommandLine c;
  c.request = Request::Misuse;
  c.misuse = std::move(why);
  return c;
}

}  // namespace

// Reads options from the left until the first argument that is not one, or just past "--";
// whatever remains is a file name. The first error ends the parse and is returned as a Misuse
// request, not thrown.
CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine result;
  size_t next = 0;
  for (; next < arguments.size() && looksLikeOption(arguments[next]); ++next) {
    const std::string& argument = arguments[next];
    if (argument == kEndOfOptions) {
      result.afterEndOfOptions = true;
      // The break skips the loop's own increment; without this step "--" itself would become the
      // first file name.
      ++next;
      break;
    }
    // --name=value: the value behind the first "=" of a long option.
    const size_t equals = argument.starts_with("--") ? argument.find('=') : std::string::npos;
    // Without "=" the position is npos and the view covers the whole argument. "--json=a=b" splits
    // at the first "=" into "--json" and "a=b", whereas "-h=x" is not split and is looked up
    // whole, so it is unknown.
    const std::string_view name = std::string_view(argument).substr(0, equals);
    const OptionRule* option = findOption(name);
    if (option == nullptr) return misuse("unknown option " + shownText(name));  // one line, whatever it holds
    const bool takesValue = option->value != nullptr || option->values != nullptr;
    if (equals != std::string::npos && !takesValue) return misuse(std::string(option->name) + " takes no value");
    // Tests the count of all arguments, so the option is refused wherever the others stand:
    // "--help DECK" as well as "--json FILE --help".
    if (option->standsAlone && arguments.size() != 1)
      return misuse(std::string(option->name) + " takes no other argument");
    if (takesValue) {
      std::string value;
      if (equals != std::string::npos) {
        value = argument.substr(equals + 1);
      } else {
        // Steps onto the value, and the loop's increment then steps past it. The value is taken as
        // it stands even if it looks like an option: "--json --cell" names a file "--cell".
        if (++next == arguments.size())
          return misuse(std::string(option->name) + " needs a " + std::string(option->valueName));
        value = arguments[next];
      }
      // Catches "--json=" as well as an empty argument after the option. The dialogue test below
      // relies on it: an empty cell or cells path there means that the option was not given.
      if (value.empty()) return misuse(std::string(option->name) + " needs a " + std::string(option->valueName));
      // A repeatable option collects its values in the order given; for any other, a later value
      // replaces the earlier one.
      if (option->values != nullptr)
        (result.*(option->values)).push_back(std::move(value));
      else
        result.*(option->value) = std::move(value);
    }
    if (option->flag != nullptr) result.*(option->flag) = true;  // --lattice
    // Overwriting is harmless: the options that can share a command line all carry
    // Request::Analysis, and the others have been held to stand alone.
    result.request = option->request;
  }
  // `next` is at most the argument count, which leaves an empty list. Options are not looked for
  // again here: "DECK --json FILE" gives three file names.
  result.fileNames.assign(arguments.begin() + static_cast<std::ptrdiff_t>(next), arguments.end());
  // Only the dialogue cuts: the report name of a cell door is kept whole.
  const bool dialogue = result.cell.empty() && result.cifPaths.empty() && result.cellsPath.empty();
  for (const std::string& name : result.fileNames)
    if (dialogue && cutByTheDialogue(name))
      return misuse("the file name \"" + shownText(name) + "\" is longer than the " + std::to_string(kFileNameArgumentLength) +
                    " characters a file-name argument may have (a longer one would be cut to another name); give a "
                    "shorter path, relative to the working directory");
  return result;
}

// Only the option list comes from the table. The usage lines and the prose around it are literals,
// to be kept in step by hand when an option changes.
std::string usageText() {
  std::string text =
      "Usage: cellan [--json FILE] [--lattice] [--] [DECK [REPORT]]\n"
      "       cellan [--json FILE] [--lattice] --cell CELL [--errors ...] [REPORT]\n"
      "       cellan [--json FILE] [--lattice] --cif FILE [--block NAME] [REPORT]\n"
      "       cellan [--lattice] --cells FILE | --cif FILE --cif FILE ...\n"
      "       cellan --help | -h | --version\n"
      "\n"
      "Unit-cell analysis: reads an input deck that describes one lattice cell and\n"
      "writes a plain-text report on it.\n"
      "\n"
      "The program asks on the console for the name of the input deck, then for the\n"
      "name of the report (an existing report is replaced). A blank answer takes the\n"
      "next command-line argument not yet used: the first blank answer DECK, the\n"
      "second REPORT. A name field holds 20 characters and a longer answer is cut,\n"
      "so a longer path must be given as an argument. For scripts:\n"
      "\n"
      "    printf '\\n\\n' | cellan DECK REPORT\n"
      "\n"
      "Options come before the file names; \"--\" ends them, so that a file named\n"
      "\"--x\" can be given. --cell and --cif ask nothing on the console: they run\n"
      "the deck they build, and the report goes to REPORT, or to standard output.\n"
      "Options (a value may also follow \"=\", as in --json=FILE):\n";
  for (const OptionRule& o : kOptions) {
    // The four blanks take the place of "-h, ", so the long names line up.
    std::string names(o.alias.empty() ? "    " : "");
    if (!o.alias.empty()) names.append(o.alias).append(", ");
    names.append(o.name);
    if (o.value != nullptr || o.values != nullptr) names.append(" ").append(o.valueName);
    // Pads to 24 characters, or to two blanks past a longer name, so the resize never cuts one. "
    // --write-deck FILE" has 21 characters and becomes 24; with the indent, its help text starts
    // after 26.
    names.resize(std::max<size_t>(names.size() + 2, 24), ' ');
    text.append("  ").append(names).append(o.help).append("\n");
  }
  text +=
      "\n"
      "Exit status: 0 after a normal stop, a rejected cell included; 1 after a\n"
      "failure (a deck that cannot be opened or read, a report that cannot be\n"
      "written, an arithmetic failure) or a usage error.\n"
      "\n"
      "More: man cellan, and README.md beside the sources.\n";
  return text;
}

// CELLAN_VERSION must expand to a string literal, as the three pieces are joined at compile time.
std::string versionText() { return "cellan " CELLAN_VERSION "\n"; }

// Meant for a Misuse request, the only kind for which the parser fills in the reason. The reason
// carries no line end of its own.
std::string misuseText(const CommandLine& commandLine) {
  return "cellan: " + commandLine.misuse + "\nTry 'cellan --help' for more information.\n";
}

}  // namespace cellan
