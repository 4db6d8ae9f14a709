// The option table and the texts of --help, --version and a usage error.
#include "cellan/command_line.hpp"

#include <algorithm>
#include <array>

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
  std::string CommandLine::*value = nullptr;
  std::string_view valueName = "";
  bool CommandLine::*flag = nullptr;  // --lattice: a switch the option sets
};

constexpr std::array kOptions{
    OptionRule{"--help", "-h", Request::Help, true, "print this help and stop"},
    OptionRule{"--version", "", Request::Version, true, "print the version and stop"},
    OptionRule{"--json", "", Request::Analysis, false, "also write a JSON summary of the run to FILE",
               &CommandLine::summaryPath, "FILE"},
    // --lattice
    OptionRule{"--lattice", "", Request::Analysis, false,
               "also print the lattice within the deck's errors and the lattices nearby on standard output",
               nullptr, "", &CommandLine::latticeSection},
};

constexpr std::string_view kEndOfOptions = "--";

bool looksLikeOption(std::string_view argument) {
  return argument.starts_with("--") || std::any_of(kOptions.begin(), kOptions.end(), [&](const OptionRule& o) {
           return !o.alias.empty() && o.alias == argument;
         });
}

const OptionRule* findOption(std::string_view argument) {
  for (const OptionRule& o : kOptions)
    if (argument == o.name || (!o.alias.empty() && argument == o.alias)) return &o;
  return nullptr;
}

CommandLine misuse(std::string why) {
  CommandLine c;
  c.request = Request::Misuse;
  c.misuse = std::move(why);
  return c;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine result;
  size_t next = 0;
  for (; next < arguments.size() && looksLikeOption(arguments[next]); ++next) {
    const std::string& argument = arguments[next];
    if (argument == kEndOfOptions) {
      ++next;
      break;
    }
    const OptionRule* option = findOption(argument);
    if (option == nullptr) return misuse("unknown option " + argument);
    if (option->standsAlone && arguments.size() != 1)
      return misuse(std::string(option->name) + " takes no other argument");
    if (option->value != nullptr) {
      if (++next == arguments.size()) return misuse(std::string(option->name) + " needs a " +
                                                     std::string(option->valueName));
      result.*(option->value) = arguments[next];
    }
    if (option->flag != nullptr) result.*(option->flag) = true;  // --lattice
    result.request = option->request;
  }
  result.fileNames.assign(arguments.begin() + static_cast<std::ptrdiff_t>(next), arguments.end());
  return result;
}

std::string usageText() {
  std::string text =
      "Usage: cellan [--json FILE] [--lattice] [--] [DECK [REPORT]]\n"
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
      "\"--x\" can be given:\n";
  for (const OptionRule& o : kOptions) {
    std::string names(o.alias.empty() ? "    " : "");
    if (!o.alias.empty()) names.append(o.alias).append(", ");
    names.append(o.name);
    if (o.value != nullptr) names.append(" ").append(o.valueName);
    names.resize(std::max<size_t>(names.size() + 2, 18), ' ');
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

std::string versionText() { return "cellan " CELLAN_VERSION "\n"; }

std::string misuseText(const CommandLine& commandLine) {
  return "cellan: " + commandLine.misuse + "\nTry 'cellan --help' for more information.\n";
}

}  // namespace cellan
