// Many cells in one run: each line is the summary that a run of that cell
// alone gives, in the input's order, with one thread and with many; a bad
// cell gets an error record on its line and the others go on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include <string>
#include <vector>

#include "cellan/analyse.hpp"
#include "cellan/cell_input.hpp"
#include "program/batch.hpp"
#include "support/run_helpers.hpp"

using namespace cellan;

namespace {

std::vector<std::string> cellLines() {
  return {"5.4307(2) 5.4307(2) 5.4307(2) 90 90 90 F",
          "4.9134 4.9134 5.4052 90 90 120",
          "4.7589 4.7589 12.991 90 90 120 R",
          "3.1 4.2 5.3 90 101.5 90 A",
          "5 6 7 80 85 95",
          "5 6 7 x 85 95",  // not a number
          "2.8665 2.8665 2.8665 90 90 90 I",
          "4 4 4 60 60 60",
          "3 3 3 90 90 90 R",  // R on cubic axes: rhombohedral axes, so P
          "4 5 12 175 5 90"};  // rejected as implausible: a run all the same
}

std::vector<BatchItem> itemsOf(const std::vector<std::string>& lines) {
  std::vector<BatchItem> items;
  for (size_t i = 0; i < lines.size(); ++i) {
    BatchItem item;
    item.file = "cells.txt";
    item.line = static_cast<long>(i + 1);
    item.text = lines[i];
    items.push_back(item);
  }
  return items;
}

// A JSON text without the blanks and line ends between its tokens: a
// string is copied up to its closing quote, and outside strings the blanks
// go (how the batch once made its lines from the pretty summary).
std::string withoutBlanks(std::string_view json) {
  std::string out;
  for (size_t at = 0; at < json.size();) {
    const char c = json[at++];
    if (c == '"') {
      out += c;
      while (at < json.size()) {
        const char d = json[at++];
        out += d;
        if (d == '\\' && at < json.size()) {
          out += json[at++];
        } else if (d == '"') {
          break;
        }
      }
    } else if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
      out += c;
    }
  }
  return out;
}

// The summary of one cell run alone, from its text, as a --json file
// holds it, without its blanks.
std::string aloneSummary(const std::string& line) {
  CellSource source = readCellText(line, "x");
  source.reflectionList = false;
  RunInput input;
  input.deck = buildDeck(source).deck;
  input.deckName = "cell.deck";
  input.reportName = "cell.report";
  input.notes = false;
  return withoutBlanks(analyse(input).summary);
}

TEST(Batch, LinesAreSingleRunsInInputOrderOnAnyNumberOfThreads) {
  const std::vector<std::string> lines = cellLines();
  std::vector<std::string> outputs;
  for (unsigned threads : {1u, 8u}) {
    std::vector<BatchItem> items = itemsOf(lines);
    std::string text;
    TextSink out(text);
    const int status = runBatch(items, CellOverrides{}, BatchLines::Summaries, threads, out, nullptr);
    EXPECT_EQ(status, 1) << "one line is not a cell";
    outputs.push_back(text);
    size_t start = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      const size_t end = text.find('\n', start);
      ASSERT_NE(end, std::string::npos);
      const std::string line = text.substr(start, end - start);
      start = end + 1;
      const std::string input = "{\"input\":{\"file\":\"cells.txt\",\"line\":" + std::to_string(i + 1) + "}";
      EXPECT_TRUE(line.starts_with(input)) << line.substr(0, 80);
      if (lines[i].find('x') != std::string::npos) {
        EXPECT_EQ(line, input + ",\"error\":\"cells.txt, line 6: alpha is \\\"x\\\", which is not a number\"}");
        continue;
      }
      const size_t summary = line.find(",\"summary\":");
      ASSERT_NE(summary, std::string::npos) << line.substr(0, 200);
      EXPECT_EQ(line.substr(summary + 11, line.size() - summary - 12), aloneSummary(lines[i])) << lines[i];
    }
    EXPECT_EQ(start, text.size());
  }
  EXPECT_EQ(outputs[0], outputs[1]);
}

// With --lattice, a line holds the lattice alone: the `lattice` member of
// the summary the full line holds, with the same input and input notes,
// and the same error records; no cell's run fails, so only those count.
TEST(Batch, LatticeLinesAreTheSummariesLattices) {
  const std::vector<std::string> lines = cellLines();
  std::string full, lattices;
  for (auto [kind, text] : {std::pair{BatchLines::Summaries, &full}, std::pair{BatchLines::Lattices, &lattices}}) {
    std::vector<BatchItem> items = itemsOf(lines);
    TextSink out(*text);
    EXPECT_EQ(runBatch(items, CellOverrides{}, kind, 4, out, nullptr), 1) << "one line is not a cell";
  }
  size_t fullAt = 0, latticeAt = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const size_t fullEnd = full.find('\n', fullAt), latticeEnd = lattices.find('\n', latticeAt);
    ASSERT_NE(fullEnd, std::string::npos);
    ASSERT_NE(latticeEnd, std::string::npos);
    const std::string summaryLine = full.substr(fullAt, fullEnd - fullAt);
    const std::string latticeLine = lattices.substr(latticeAt, latticeEnd - latticeAt);
    fullAt = fullEnd + 1;
    latticeAt = latticeEnd + 1;
    const size_t summary = summaryLine.find(",\"summary\":");
    if (summary == std::string::npos) {
      EXPECT_EQ(latticeLine, summaryLine) << "an error record";
      continue;
    }
    // The summary's members end with "lattice" and then "notes".
    const size_t member = summaryLine.find(",\"lattice\":", summary);
    const size_t after = summaryLine.find(",\"notes\":[", member);
    ASSERT_NE(after, std::string::npos) << lines[i];
    EXPECT_EQ(latticeLine, summaryLine.substr(0, summary) + summaryLine.substr(member, after - member) + "}")
        << lines[i];
  }
  EXPECT_EQ(latticeAt, lattices.size());
  EXPECT_NE(lattices.find("\"bravaisType\":\"hR\""), std::string::npos);
  EXPECT_NE(lattices.find("\"lattice\":null"), std::string::npos) << "the implausible cell has none";
}

// More lines than one gathered write holds, to a descriptor as the program
// writes them: the same bytes, in the same order, as the lines collected in
// a string, on one thread and on many.
TEST(Batch, ManyLinesLeaveThroughADescriptorInOrder) {
  using namespace cellan::testing;
  std::vector<std::string> lines;
  for (int i = 0; i < 3000; ++i) lines.push_back(i % 500 == 0 ? "4.9134 4.9134 5.4052 90 90 120" : "5 6 7 x 85 95");
  for (unsigned threads : {1u, 4u}) {
    std::string expected;
    std::vector<BatchItem> items = itemsOf(lines);
    TextSink collected(expected);
    EXPECT_EQ(runBatch(items, CellOverrides{}, BatchLines::Lattices, threads, collected, nullptr), 1);
    ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 3000);
    ScratchDir dir;
    const int descriptor = ::open(dir.file("lines.jsonl").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(descriptor, 0);
    items = itemsOf(lines);
    TextSink written(descriptor);
    EXPECT_EQ(runBatch(items, CellOverrides{}, BatchLines::Lattices, threads, written, nullptr), 1);
    ::close(descriptor);
    EXPECT_EQ(dir.read("lines.jsonl"), expected) << threads << " threads";
  }
}

// The compact summary keeps the blanks, quotes and backslashes inside its
// strings: a deck whose title holds them, and a failing deck whose
// diagnostic quotes a field.
TEST(Batch, CompactSummaryKeepsStrings) {
  CellSource source = readCellText("5.4307 5.4307 5.4307 90 90 90 F", "x");
  source.reflectionList = false;
  const std::string built = buildDeck(source).deck;
  const std::string title = "A \"QUOTED\" TITLE \\ WITH  BLANKS\tAND A TAB";
  // Cut after line 8, whose c (columns 51-60) becomes "5.0x": a read failure.
  const size_t lineEight = built.find("A B C");
  const std::string failing = built.substr(0, lineEight + 50) + "      5.0x\n";
  const struct {
    std::string deck;
    int exitStatus;
    std::string_view quoted;  // what the compact text must hold, escaped
  } cases[] = {
      {title + built.substr(built.find('\n')), 0, "A \\\"QUOTED\\\" TITLE \\\\ WITH  BLANKS\\u0009AND A TAB"},
      {failing, 1, "hold \\\"      5.0x\\\" where"},
  };
  for (const auto& c : cases) {
    RunInput input;
    input.deck = c.deck;
    input.deckName = "cell.deck";
    input.reportName = "cell.report";
    input.notes = false;
    const RunResult pretty = analyse(input);
    input.compactSummary = true;
    const RunResult compact = analyse(input);
    EXPECT_EQ(pretty.exitStatus, c.exitStatus);
    EXPECT_EQ(compact.summary, withoutBlanks(pretty.summary));
    EXPECT_EQ(compact.summary.find('\n'), std::string::npos);
    EXPECT_NE(compact.summary.find(c.quoted), std::string::npos) << compact.summary;
  }
}

// Through the program: --cells with comments and blank lines, with and
// without --lattice; no bar when standard error is not a terminal.
TEST(Batch, CellsFileThroughTheProgram) {
  using namespace cellan::testing;
  ScratchDir dir;
  dir.write("cells.txt", "# a comment\n5.4307 5.4307 5.4307 90 90 90 F  # silicon\n\n4.9134 4.9134 5.4052 90 90 120\r\n");
  ProcessConditions limited;
  limited.timeoutSeconds = 60;
  for (const auto& [arguments, member] :
       {std::pair{std::vector<std::string>{"--cells", "cells.txt"}, ",\"summary\":{"},
        std::pair{std::vector<std::string>{"--lattice", "--cells", "cells.txt"}, ",\"lattice\":{"}}) {
    const cellan::testing::RunResult r = runBinary(dir.path(), "", arguments, "", limited);
    EXPECT_EQ(r.status, 0) << r.diagnostics;
    EXPECT_EQ(r.diagnostics, "");
    EXPECT_EQ(std::count(r.console.begin(), r.console.end(), '\n'), 2);
    EXPECT_TRUE(r.console.starts_with("{\"input\":{\"file\":\"cells.txt\",\"line\":2}")) << r.console.substr(0, 80);
    EXPECT_NE(r.console.find("{\"input\":{\"file\":\"cells.txt\",\"line\":4}"), std::string::npos);
    EXPECT_NE(r.console.find(member), std::string::npos) << member;
    EXPECT_NE(r.console.find("\"bravaisType\":\"cF\""), std::string::npos);
    EXPECT_NE(r.console.find("\"bravaisType\":\"hP\""), std::string::npos);
  }
}

}  // namespace
