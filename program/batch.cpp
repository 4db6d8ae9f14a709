#include "program/batch.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "cellan/analyse.hpp"
#include "cellan/summary.hpp"
#include "program/progress_bar.hpp"

namespace cellan {
namespace {

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string inputJson(const BatchItem& item) {
  std::string json = "{\"file\":" + jsonString(item.file);
  if (!item.block.empty()) json += ",\"block\":" + jsonString(item.block);
  if (item.line > 0) json += ",\"line\":" + std::to_string(item.line);
  return json + "}";
}

// The lines of at most this many cells are held at once, and the output
// leaves in writes of about a megabyte.
constexpr size_t kWindow = 8192;
constexpr size_t kChunk = 1 << 20;

}  // namespace

void CellOverrides::apply(CellSource& source) const {
  if (wavelength) source.wavelength = wavelength;
  if (dMin) source.dMin = dMin;
  if (limits) source.limits = limits;
  if (range) source.range = *range;
}

std::string batchLine(BatchItem& item, const CellOverrides& overrides, BatchLines lines, bool& failed) {
  failed = true;
  std::string notes;
  auto error = [&](const std::string& why) {
    return "{\"input\":" + inputJson(item) + ",\"error\":" + jsonString(why) + "}\n";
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
  std::vector<std::string> all = item.notes;
  all.insert(all.end(), built.notes.begin(), built.notes.end());
  std::string list;
  for (const std::string& n : all) {
    if (!list.empty()) list += ',';
    list += jsonString(n);
  }
  const std::string opening = "{\"input\":" + inputJson(item) + ",\"inputNotes\":[" + list + "]";
  if (lines == BatchLines::Lattices) {
    // The values the deck holds are those its reader gives back, so this
    // is the lattice a run of the deck would put in its summary.
    failed = false;
    return opening + ",\"lattice\":" + latticeJson(latticeOfDeck(built.head, built.tail), JsonLayout::Compact) + "}\n";
  }
  RunInput input;
  input.deck = std::move(built.deck);
  input.deckName = "cell.deck";
  input.reportName = "cell.report";
  input.notes = false;
  input.summary = true;
  input.compactSummary = true;
  const RunResult run = analyse(input);
  failed = run.exitStatus != 0;
  return opening + ",\"summary\":" + run.summary + "}\n";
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
  std::string chunk;
  for (size_t i = 0; i < count; ++i) {
    const size_t slot = i % window;
    ready[slot].wait(false);
    chunk += lines[slot];
    anyFailed = anyFailed || failures[slot];
    std::string().swap(lines[slot]);
    ready[slot].store(false);
    written.store(i + 1);
    written.notify_all();
    // Many lines to one write.
    if (chunk.size() >= kChunk) {
      out.write(chunk);
      chunk.clear();
      if (bar) bar->advance(i + 1);
    }
  }
  out.write(chunk);
  for (std::thread& t : pool) t.join();
  out.flush();
  if (bar) bar->finish();
  return anyFailed ? 1 : 0;
}

}  // namespace cellan
