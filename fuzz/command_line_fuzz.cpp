// Fuzz target for the command line: the input is the argument list, one
// argument between zero bytes (an argument of a real command line cannot
// hold one), and parseCommandLine reads it. The result is held against a
// plain reading of the rules written out here on its own: options come
// first (every argument that begins with "-" but "-" itself), "--" ends
// them, an option with a value takes it behind "=" or as the next argument,
// never empty, the last "--json" wins, "--help", "-h" and "--version" only
// stand alone, everything after the options is a file name, in order, and
// a name the dialogue would cut is refused. Each request then gives the text it promises: a misuse one plain
// line of reason, help and version texts that end their lines, and the
// program prints them on the right stream.
#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cellan/command_line.hpp"
#include "program/program.hpp"
#include "fuzz_support.hpp"

using namespace cellan;

namespace {

std::vector<std::string> argumentsOf(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> arguments;
  if (size == 0) return arguments;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (;;) {
    const size_t end = rest.find('\0');
    arguments.emplace_back(rest.substr(0, end));
    if (end == std::string_view::npos) return arguments;
    rest.remove_prefix(end + 1);
  }
}

std::string shown(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& a : arguments) text += "[" + a + "] ";
  return text;
}

// What the command line asks for, read by the rules alone.
struct Expected {
  Request request = Request::Analysis;
  std::vector<std::string> fileNames;
  std::string summaryPath;
};

// The options that take a value (behind "=" or as the next argument, never
// empty), and the one switch.
bool takesValue(std::string_view name) {
  static constexpr std::string_view kValued[] = {"--json",  "--cell",  "--errors", "--centring",  "--wavelength",
                                                 "--dmin",  "--limits", "--range", "--cif",       "--block",
                                                 "--cells", "--write-deck"};
  return std::find(std::begin(kValued), std::end(kValued), name) != std::end(kValued);
}

Expected expectedOf(const std::vector<std::string>& arguments) {
  Expected e;
  bool cellDoor = false;  // a cell instead of a deck: no dialogue to cut names
  size_t next = 0;
  for (; next < arguments.size(); ++next) {
    const std::string& a = arguments[next];
    if (a.size() < 2 || a[0] != '-') break;  // "-" alone names a file
    if (a == "--") {
      ++next;
      break;
    }
    const size_t equals = a.starts_with("--") ? a.find('=') : std::string::npos;
    const std::string name = a.substr(0, equals);
    if (name == "--help" || name == "-h" || name == "--version") {
      if (equals != std::string::npos || arguments.size() != 1) e.request = Request::Misuse;
      else e.request = name == "--version" ? Request::Version : Request::Help;
      return e;
    }
    if (name == "--lattice") {
      if (equals != std::string::npos) e.request = Request::Misuse;
      if (equals != std::string::npos) return e;
      continue;
    }
    if (!takesValue(name)) {
      e.request = Request::Misuse;
      return e;
    }
    std::string value;
    if (equals != std::string::npos) {
      value = a.substr(equals + 1);
    } else if (next + 1 < arguments.size()) {
      value = arguments[++next];
    }
    if (value.empty()) {
      e.request = Request::Misuse;
      return e;
    }
    if (name == "--json") e.summaryPath = value;
    if (name == "--cell" || name == "--cif" || name == "--cells") cellDoor = true;
  }
  e.fileNames.assign(arguments.begin() + static_cast<std::ptrdiff_t>(next), arguments.end());
  // The dialogue keeps 80 characters of a name argument (and trims blanks):
  // a longer name would open another file, and is refused.
  for (const std::string& f : e.fileNames)
    if (!cellDoor && f.size() > 80 && f.find_first_not_of(' ', 80) != std::string::npos) {
      e = Expected{};
      e.request = Request::Misuse;
      return e;
    }
  return e;
}

bool oneLineEach(const std::string& text) { return !text.empty() && text.back() == '\n'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> arguments = argumentsOf(data, size);
  const CommandLine c = parseCommandLine(arguments);
  const Expected e = expectedOf(arguments);
  const std::string args = shown(arguments);

  CELLAN_FUZZ_CHECK(c.request == e.request, "the request differs from the rules for " + args);
  switch (c.request) {
    case Request::Analysis:
      CELLAN_FUZZ_CHECK(c.fileNames == e.fileNames, "file names " + shown(c.fileNames) + "from " + args);
      CELLAN_FUZZ_CHECK(c.summaryPath == e.summaryPath, "summary path [" + c.summaryPath + "] from " + args);
      CELLAN_FUZZ_CHECK(c.misuse.empty(), c.misuse);
      break;
    case Request::Misuse: {
      // One line, and nothing in it that a terminal would take as a command.
      CELLAN_FUZZ_CHECK(!c.misuse.empty() && std::none_of(c.misuse.begin(), c.misuse.end(),
                                                          [](unsigned char x) { return x < 0x20 || x == 0x7f; }),
                        "the misuse [" + c.misuse + "] is not one plain line, from " + args);
      const std::string text = misuseText(c);
      CELLAN_FUZZ_CHECK(text == "cellan: " + c.misuse + "\nTry 'cellan --help' for more information.\n", text);
      CELLAN_FUZZ_CHECK(c.fileNames.empty() && c.summaryPath.empty(), "a misuse that names files, from " + args);
      break;
    }
    case Request::Help:
    case Request::Version:
      CELLAN_FUZZ_CHECK(c.fileNames.empty() && c.summaryPath.empty() && c.misuse.empty(), args);
      break;
  }
  CELLAN_FUZZ_CHECK(oneLineEach(usageText()) && oneLineEach(versionText()), "a text that does not end its line");

  // The program answers every request but a run without a dialogue and
  // without a file.
  if (c.request != Request::Analysis) {
    std::istringstream in("deck\nreport\n");
    std::ostringstream out, err;
    const int status = runProgram(arguments, in, out, err);
    const std::string expectedOut =
        c.request == Request::Help ? usageText() : c.request == Request::Version ? versionText() : "";
    CELLAN_FUZZ_CHECK(out.str() == expectedOut, out.str());
    CELLAN_FUZZ_CHECK(err.str() == (c.request == Request::Misuse ? misuseText(c) : ""), err.str());
    CELLAN_FUZZ_CHECK(status == (c.request == Request::Misuse ? 1 : 0), std::to_string(status));
  }
  return 0;
}
