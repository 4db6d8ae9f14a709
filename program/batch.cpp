#include "program/batch.hpp"

#include <atomic>
#include <charconv>
#include <string_view>
#include <thread>

#include "cellan/analyse.hpp"
#include "cellan/summary.hpp"
#include "program/progress_bar.hpp"

namespace cellan {
namespace {

// Appends `text` as a JSON string: the quote and the backslash escaped,
// the control characters as \u00XX; the runs between them copied whole.
void appendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t plain = 0;  // where the run of characters copied as they are began
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, plain, i - plain);
    if (c < 0x20) {
      const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xf]};
      out.append(escape, sizeof escape);
    } else {
      out += '\\';
      out += text[i];
    }
    plain = i + 1;
  }
  out.append(text, plain);
  out += '"';
}

// {"input":{"file":...,"block":...,"line":...}, the opening of every line.
void appendInput(std::string& out, const BatchItem& item) {
  out += "{\"input\":{\"file\":";
  appendJsonString(out, item.file);
  if (!item.block.empty()) {
    out += ",\"block\":";
    appendJsonString(out, item.block);
  }
  if (item.line > 0) {
    char number[24];
    const char* end = std::to_chars(number, number + sizeof number, item.line).ptr;
    out += ",\"line\":";
    out.append(number, static_cast<std::size_t>(end - number));
  }
  out += '}';
}

// The bytes of a line's opening and its input notes, before any escape: a
// line is allocated once, at about its size.
std::size_t openingBytes(const BatchItem& item, const std::vector<std::string>& notes) {
  std::size_t bytes = 64 + item.file.size() + item.block.size();
  for (const std::string& n : item.notes) bytes += n.size() + 3;
  for (const std::string& n : notes) bytes += n.size() + 3;
  return bytes;
}

// The lines of at most this many cells are held at once, and the output
// leaves in gathered writes of at most kGathered lines or about a megabyte.
// A gathered write holds fewer lines than the window, so the workers can
// always fill the slots the writer waits for.
constexpr size_t kWindow = 8192;
constexpr size_t kGathered = 1024;
constexpr size_t kChunk = 1 << 20;
static_assert(kGathered <= kWindow);

}  // namespace

void CellOverrides::apply(CellSource& source) const {
  if (wavelength) source.wavelength = wavelength;
  if (dMin) source.dMin = dMin;
  if (limits) source.limits = limits;
  if (range) source.range = *range;
}

std::string batchLine(BatchItem& item, const CellOverrides& overrides, BatchLines lines, bool& failed) {
  failed = true;
  auto error = [&](std::string_view why) {
    std::string line;
    line.reserve(openingBytes(item, {}) + why.size());
    appendInput(line, item);
    line += ",\"error\":";
    appendJsonString(line, why);
    line += "}\n";
    return line;
  };
  if (!item.text.empty() && !item.source) {
    try {
      item.source = readCellText(item.text, item.file + ", line " + std::to_string(item.line));
    } catch (const CellInputError& e) {
      return error(e.what());
    }
  }
  if (!item.source) return error(item.error);
  CellSource& source = *item.source;
  source.reflectionList = false;
  overrides.apply(source);
  BuiltDeck built;
  try {
    built = buildDeck(source);
  } catch (const CellInputError& e) {
    return error(e.what());
  } catch (const std::exception& e) {
    return error(source.origin + ": " + e.what());
  }
  // The member after the input notes, made first so that the line is
  // allocated once at its full size.
  std::string_view name;
  std::string member;
  if (lines == BatchLines::Lattices) {
    // The values the deck holds are those its reader gives back, so this
    // is the lattice a run of the deck would put in its summary. The line
    // writes no deck notes, the only readers of the matrix test's count.
    failed = false;
    name = ",\"lattice\":";
    member = latticeJson(latticeOfDeck(built.head, built.tail, lattice::MatchCount::NotFormed), JsonLayout::Compact);
  } else {
    RunInput input;
    input.deck = std::move(built.deck);
    input.deckName = "cell.deck";
    input.reportName = "cell.report";
    input.notes = false;
    input.summary = true;
    input.compactSummary = true;
    RunResult run = analyse(input);
    failed = run.exitStatus != 0;
    name = ",\"summary\":";
    member = std::move(run.summary);
  }
  std::string line;
  line.reserve(openingBytes(item, built.notes) + name.size() + member.size() + 2);
  appendInput(line, item);
  line += ",\"inputNotes\":[";
  bool first = true;
  for (const std::vector<std::string>* notes : {&item.notes, &built.notes})
    for (const std::string& n : *notes) {
      if (!first) line += ',';
      first = false;
      appendJsonString(line, n);
    }
  line += ']';
  line += name;
  line += member;
  line += "}\n";
  return line;
}

int runBatch(std::vector<BatchItem>& items, const CellOverrides& overrides, BatchLines lineKind, unsigned threads,
             TextSink& out, TextSink* progress) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  const size_t count = items.size();
  std::optional<ProgressBar> bar;
  if (progress != nullptr) bar.emplace(*progress, count);
  // The workers run ahead of the writer by at most a window of cells, whose
  // lines wait in their slots; the writer takes them in the input's order.
  const size_t window = std::min(count, kWindow);
  std::vector<std::string> lines(window);
  std::vector<char> failures(window, 0);
  std::vector<std::atomic<bool>> ready(window);
  std::atomic<size_t> next{0}, written{0};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < count;) {
      for (size_t w = written.load(); i >= w + window; w = written.load()) written.wait(w);
      bool failed = false;
      const size_t slot = i % window;
      lines[slot] = batchLine(items[i], overrides, lineKind, failed);
      failures[slot] = failed;
      items[i].source.reset();  // what is done is not kept
      ready[slot].store(true);
      ready[slot].notify_one();
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < std::min<size_t>(threads, count); ++t) pool.emplace_back(work);
  bool anyFailed = false;
  // The lines of cells `sent` to `i`, ready in their slots, leave in one
  // gathered write straight from the slots, which are then free again.
  std::vector<std::string_view> gathered;
  gathered.reserve(std::min(count, kGathered));
  size_t sent = 0, gatheredBytes = 0;
  auto send = [&](size_t upTo) {
    out.writeGathered(gathered);
    for (size_t j = sent; j < upTo; ++j) std::string().swap(lines[j % window]);
    gathered.clear();
    gatheredBytes = 0;
    sent = upTo;
    written.store(upTo);
    written.notify_all();
    if (bar) bar->advance(upTo);
  };
  for (size_t i = 0; i < count; ++i) {
    const size_t slot = i % window;
    ready[slot].wait(false);
    gathered.push_back(lines[slot]);
    gatheredBytes += lines[slot].size();
    anyFailed = anyFailed || failures[slot];
    ready[slot].store(false);
    if (gathered.size() == kGathered || gatheredBytes >= kChunk) send(i + 1);
  }
  if (sent < count) send(count);
  for (std::thread& t : pool) t.join();
  out.flush();
  if (bar) bar->finish();
  return anyFailed ? 1 : 0;
}

}  // namespace cellan
