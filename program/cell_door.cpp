// --cell, --cif and --cells: the cell read, its deck built and run through
// the library call; nothing is asked on the console.
#include "program/cell_door.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cellan/analyse.hpp"
#include "cellan/cell_input.hpp"
#include "cellan/failure.hpp"
#include "cellan/notes.hpp"
#include "program/batch.hpp"
#include "program/program.hpp"
#if CELLAN_HAVE_CIF
#include "cellan/cif_cell.hpp"
#endif

namespace cellan {
namespace {

// A command line that cannot run: the usage error's text.
struct Misuse {
  std::string why;
};

// A file that cannot be read, a cell that cannot become a deck: one line
// on standard error, exit status 1, nothing written.
struct Refusal {
  std::string why;
};

// Reads in blocks until read returns 0 and asks for no size beforehand, so a pipe works as well as
// a regular file, and an empty file gives an empty string. A directory opens but fails at the
// first read, and so ends as "cannot read".
std::string readWholeFile(const std::string& path) {
  // O_NONBLOCK keeps the open of a FIFO that has no writer from hanging.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw Refusal{"cannot open " + path + ": " + std::strerror(errno)};
  std::string bytes;
  char block[65536];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Kept before the close, which may set errno itself.
      const int error = errno;
      ::close(fd);
      throw Refusal{"cannot read " + path + ": " + std::strerror(error)};
    }
    if (n == 0) break;
    bytes.append(block, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

// An option that was not given stays unset here, and CellOverrides::apply then leaves the cell's
// own value alone. A number that cannot be read is a usage error, since the text came from the
// command line.
CellOverrides overridesOf(const CommandLine& c) {
  CellOverrides o;
  try {
    if (!c.wavelength.empty()) o.wavelength = readNumbers(c.wavelength, 1, "--wavelength")[0];
    if (!c.dMin.empty()) o.dMin = readNumbers(c.dMin, 1, "--dmin")[0];
    if (!c.limits.empty()) {
      const std::vector<float> l = readNumbers(c.limits, 3, "--limits");
      std::array<std::int32_t, 3> limits{};
      for (int i = 0; i < 3; ++i) {
        // The cast to an integer and back finds fractions: 2.5 becomes 2, which differs, and is
        // refused; 12 comes back as 12 and passes. Both ends, -99 and 999, are allowed.
        if (l[i] != static_cast<float>(static_cast<std::int32_t>(l[i])) || l[i] < -99 || l[i] > 999)
          throw Misuse{"--limits takes three whole numbers from -99 to 999, not \"" + c.limits + "\""};
        limits[i] = static_cast<std::int32_t>(l[i]);
      }
      o.limits = limits;
    }
    if (!c.range.empty()) {
      // Exactly one character, so "10", "-1" and "+5" are all refused; '7' - '0' gives 7.
      if (c.range.size() != 1 || c.range[0] < '0' || c.range[0] > '9')
        throw Misuse{"--range takes one digit, 0 to 9, not \"" + c.range + "\""};
      o.range = c.range[0] - '0';
    }
  } catch (const CellInputError& e) {
    throw Misuse{e.what()};
  }
  return o;
}

void checkCombination(const CommandLine& c) {
  // Each test counts as 0 or 1, so several --cif files are still one door, while --cell with a
  // --cif makes 2.
  const int doors = !c.cell.empty() + !c.cifPaths.empty() + !c.cellsPath.empty();
  if (doors > 1) throw Misuse{"give the cells by one of --cell, --cif and --cells"};
  if (doors == 0) {
    // asksForCells answers true for any of these options even without a cell, so that such a
    // command line arrives here and is refused by the option's name instead of running as a deck.
    for (const auto& [value, name] : {std::pair{&c.wavelength, "--wavelength"}, std::pair{&c.dMin, "--dmin"},
                                      std::pair{&c.limits, "--limits"}, std::pair{&c.range, "--range"},
                                      std::pair{&c.deckPath, "--write-deck"}})
      if (!value->empty()) throw Misuse{std::string(name) + " goes with --cell, --cif or --cells"};
  }
  if (c.cell.empty() && (!c.errors.empty() || !c.centring.empty()))
    throw Misuse{std::string(c.errors.empty() ? "--centring" : "--errors") + " goes with --cell"};
  if (!c.block.empty() && c.cifPaths.size() != 1) throw Misuse{"--block goes with one --cif"};
  if (!c.cellsPath.empty() && (!c.deckPath.empty() || !c.summaryPath.empty() || !c.fileNames.empty()))
    throw Misuse{"--cells writes JSON Lines on standard output and takes no --write-deck, --json or file name"};
  if (c.fileNames.size() > 1)
    throw Misuse{"a cell takes one file name, the report's; \"" + c.fileNames[1] + "\" is one too many"};
}

std::optional<CentringLetter> centringOption(const std::string& text) {
  // Only a single character goes on to the lookup; a longer symbol that merely begins with a
  // centring letter is no answer to --centring.
  if (text.size() != 1) return std::nullopt;
  return centringOfHermannMauguin(text);
}

void writeAllNotes(TextSink& err, const std::vector<std::string>& notes) {
  if (!notesSilenced(std::getenv("CELLAN_NOTES"))) writeNotes(err, notes);
}

// One cell: the deck written (--write-deck) or run, the report on standard
// output or in REPORT, the JSON summary in --json FILE.
int runOne(const CommandLine& c, CellSource source, std::vector<std::string> notes, const std::string& inputPath,
           Terminal& terminal) {
  // run has already read the same options once, so a malformed one was refused before this point.
  // They must be applied before buildDeck for the deck to hold them.
  overridesOf(c).apply(source);
  BuiltDeck built;
  try {
    built = buildDeck(source);
  } catch (const CellInputError& e) {
    throw Refusal{e.what()};
  }
  notes.insert(notes.end(), built.notes.begin(), built.notes.end());
  TextSink& err = terminal.err;
  // With --write-deck the deck is the whole result: no analysis follows. The input's path goes
  // along so that the deck cannot replace the file the cell was read from.
  if (!c.deckPath.empty()) {
    writeAllNotes(err, notes);
    try {
      writeSummaryFile(c.deckPath, built.deck, inputPath, "");
    } catch (const FileFailure& f) {
      err.write(failureDiagnostic(f));
      err.flush();
      return 1;
    }
    return 0;
  }
  RunInput input;
  input.deck = built.deck;
  input.deckName = "cell.deck";
  input.reportName = c.fileNames.empty() ? "standard output" : c.fileNames[0];
  // Always collected here; CELLAN_NOTES is obeyed later, in writeAllNotes.
  input.notes = true;
  input.summary = !c.summaryPath.empty();
  input.latticeSection = c.latticeSection;
  const RunResult run = analyse(input);
  notes.insert(notes.end(), run.notes.begin(), run.notes.end());
  int status = run.exitStatus;
  std::string diagnostic = run.diagnostic;
  if (c.fileNames.empty()) {
    terminal.out.write(run.report);
    terminal.out.flush();
  }
  // --lattice: the lattice section on standard output, after the report
  // when the report goes there too.
  terminal.out.write(run.latticeSection);
  terminal.out.flush();
  // A report that cannot be written does not end the run: the summary is still tried, the
  // diagnostics add up, and the status becomes 1.
  if (!c.fileNames.empty()) {
    try {
      writeSummaryFile(c.fileNames[0], run.report, inputPath, "");
    } catch (const FileFailure& f) {
      diagnostic += failureDiagnostic(f);
      status = 1;
    }
  }
  if (!c.summaryPath.empty()) {
    try {
      // The report's name is passed so that --json cannot overwrite the report just written.
      writeSummaryFile(c.summaryPath, run.summary, inputPath, c.fileNames.empty() ? "" : c.fileNames[0]);
    } catch (const FileFailure& f) {
      diagnostic += failureDiagnostic(f);
      status = 1;
    }
  }
  writeAllNotes(err, notes);
  err.write(diagnostic);
  err.flush();
  return status;
}

// The cells of a --cells file: one a line, "#" to the end of a line a
// comment, blank lines skipped.
std::vector<BatchItem> cellsOfFile(const std::string& path) {
  const std::string bytes = readWholeFile(path);
  std::vector<BatchItem> items;
  size_t start = 0;
  long number = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    // A last line without a newline ends at the end of the bytes; start then passes the size and
    // the loop stops.
    if (end == std::string::npos) end = bytes.size();
    ++number;
    std::string_view line(bytes.data() + start, end - start);
    line = line.substr(0, line.find('#'));
    if (line.find_first_not_of(" \t\r,") != std::string_view::npos) {
      BatchItem item;
      item.file = path;
      item.line = number;
      // A copy, since the view points into bytes, which go at the return. The text is not parsed
      // here: batchLine does that, so a bad line becomes its own error record and the other cells
      // still run.
      item.text = std::string(line);
      items.push_back(std::move(item));
    }
    start = end + 1;
  }
  return items;
}

#if CELLAN_HAVE_CIF
// A block that gave no cell is kept as an item with its error. The item's line stays 0 and its
// text empty, so batchLine names the block and parses nothing.
std::vector<BatchItem> cellsOfCif(const std::string& path, const std::string& block) {
  std::vector<BatchItem> items;
  for (CifCell& cell : readCifCells(readWholeFile(path), path, block)) {
    BatchItem item;
    item.file = path;
    item.block = cell.block;
    item.source = std::move(cell.source);
    item.error = cell.error;
    item.notes = std::move(cell.notes);
    items.push_back(std::move(item));
  }
  return items;
}
#endif

int run(const CommandLine& c, Terminal& terminal) {
  checkCombination(c);
  // Read before any file is opened, so a malformed option is reported as misuse even when the file
  // is missing too.
  const CellOverrides overrides = overridesOf(c);
  if (!c.cell.empty()) {
    CellSource source;
    try {
      source = readCellText(c.cell, "--cell");
      if (!c.errors.empty()) {
        const std::vector<float> e = readNumbers(c.errors, 6, "--errors");
        source.errors = std::array<float, 6>{e[0], e[1], e[2], e[3], e[4], e[5]};
      }
    } catch (const CellInputError& e) {
      // A bad --cell text is misuse, shown as a usage error; the same failure inside a CIF file is
      // a Refusal.
      throw Misuse{e.what()};
    }
    if (!c.centring.empty()) {
      const std::optional<CentringLetter> centring = centringOption(c.centring);
      if (!centring) throw Misuse{"--centring takes one of P, A, B, C, I, F and R, not \"" + c.centring + "\""};
      source.centring = *centring;
    }
    return runOne(c, std::move(source), {}, "", terminal);
  }
  std::vector<BatchItem> items;
  if (!c.cellsPath.empty()) {
    items = cellsOfFile(c.cellsPath);
  } else {
#if CELLAN_HAVE_CIF
    try {
      for (const std::string& path : c.cifPaths) {
        std::vector<BatchItem> more = cellsOfCif(path, c.block);
        for (BatchItem& item : more) items.push_back(std::move(item));
      }
    } catch (const CellInputError& e) {
      throw Refusal{e.what()};
    }
    // One cell: a run of its own, as --cell gives it.
    if (items.size() == 1) {
      // Alone, a block without a cell refuses the run; among several it would only be an error
      // line.
      if (!items[0].source) throw Refusal{items[0].error};
      return runOne(c, std::move(*items[0].source), items[0].notes, c.cifPaths[0], terminal);
    }
    // Can be checked only now, because the number of blocks is known only once the files are read.
    if (!c.deckPath.empty() || !c.summaryPath.empty() || !c.fileNames.empty())
      throw Misuse{"several cells (" + std::to_string(items.size()) +
                   " blocks) are written as JSON Lines on standard output; pick one with --block to write a deck, "
                   "a report or a summary file"};
#else
    throw Refusal{"this cellan was built without CIF input (gemmi-dev and tao-pegtl-dev were not found)"};
#endif
  }
  // The progress bar is drawn only on a terminal, so a redirected standard error does not receive
  // it.
  const bool terminalErr = ::isatty(2) == 1;
  const BatchLines lines = c.latticeSection ? BatchLines::Lattices : BatchLines::Summaries;
  return runBatch(items, overrides, lines, 0, terminal.out, terminalErr ? &terminal.err : nullptr);
}

}  // namespace

// --json, --lattice and file names are not tested, because a deck's run takes them too.
bool asksForCells(const CommandLine& c) {
  for (const std::string* value : {&c.cell, &c.errors, &c.centring, &c.wavelength, &c.dMin, &c.limits, &c.range,
                                   &c.block, &c.cellsPath, &c.deckPath})
    if (!value->empty()) return true;
  return !c.cifPaths.empty();
}

int runCellDoor(const CommandLine& commandLine, Terminal terminal) {
  try {
    return run(commandLine, terminal);
  } catch (const Misuse& m) {
    // misuseText takes a command line, so the reason is put into an otherwise default one.
    CommandLine refused;
    refused.misuse = m.why;
    terminal.err.write(misuseText(refused));
  } catch (const Refusal& r) {
    terminal.err.write("cellan: " + r.why + "\n");
  }
  terminal.err.flush();
  return 1;
}

}  // namespace cellan
