// The deck's layout table drives every place that knows where a field is:
// the reader takes each field from the table's columns, the JSON summary
// lists each field under the table's line and name, and the diagnostic of
// a bad field and the notes of a mistyped one name the table's line and
// columns. Each expectation is built from the table's rows and the bytes
// of a deck, never from the code's own texts, so moving a field in the
// table moves all of them or fails here.
#include "cellan/deck_layout.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "support/run_helpers.hpp"

namespace cellan::testing {
namespace {

std::vector<std::string> templateLines() {
  std::string text;
  {
    FILE* f = std::fopen((std::string(CELLAN_SOURCE_DIR) + "/examples/template.deck").c_str(), "rb");
    char buffer[4096];
    for (size_t n; f && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    if (f) std::fclose(f);
  }
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// `value` right-justified in the columns of `field`.
void putField(std::vector<std::string>& deck, DeckFieldRef field, const std::string& value) {
  const DeckColumns c = field.columns();
  const size_t width = static_cast<size_t>(c.last - c.first + 1);
  std::string& line = deck[static_cast<size_t>(field.lineNumber() - 1)];
  if (line.size() < static_cast<size_t>(c.last)) line.resize(static_cast<size_t>(c.last), ' ');
  line.replace(static_cast<size_t>(c.first - 1), width, std::string(width - value.size(), ' ') + value);
}

// The template deck (every section on, so all 23 lines are read), with a
// value of its own in every field that holds the same value as another of
// its line, and no real zero.
std::vector<std::string> distinctDeck() {
  std::vector<std::string> deck = templateLines();
  const std::pair<DeckFieldRef, const char*> values[] = {
      {deckField("gamma"), "91.000000"},
      {deckField("errorA"), "0.004000"},
      {deckField("errorC"), "0.006000"},
      {deckField("errorAlpha"), "0.040000"},
      {deckField("errorGamma"), "0.060000"},
      {deckField("hMax"), "1"},
      {deckField("lMax"), "3"},
      {deckField("m12"), "0.10"},
      {deckField("m13"), "0.20"},
      {deckField("m21"), "0.30"},
      {deckField("m23"), "0.40"},
      {deckField("m31"), "0.50"},
      {deckField("m32"), "0.60"},
  };
  for (const auto& [field, value] : values) putField(deck, field, value);
  return deck;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// The characters of `line` in `c`, blanks past its end.
std::string columnsOf(const std::string& line, DeckColumns c) {
  std::string text = line.size() >= static_cast<size_t>(c.first) ? line.substr(static_cast<size_t>(c.first - 1)) : "";
  text.resize(static_cast<size_t>(c.last - c.first + 1), ' ');
  return text;
}

std::string range(DeckColumns c) {
  return c.first == c.last ? "column " + std::to_string(c.first)
                           : "columns " + std::to_string(c.first) + "-" + std::to_string(c.last);
}

struct DeckRun {
  RunResult result;
  std::string summary;
};

DeckRun run(const std::string& deck, bool summary) {
  ScratchDir dir;
  dir.write("deck.txt", deck);
  std::vector<std::string> args = {"deck.txt", "report.txt"};
  if (summary) args.insert(args.begin(), {"--json", "summary.json"});
  DeckRun r{runBinary(dir.path(), "\n\n", args, "report.txt"), ""};
  r.summary = dir.read("summary.json");
  return r;
}

std::vector<std::string> noteLines(const std::string& diagnostics) {
  std::vector<std::string> notes;
  for (size_t start = 0, end; (end = diagnostics.find('\n', start)) != std::string::npos; start = end + 1)
    if (diagnostics.compare(start, 14, "cellan: note: ") == 0)
      notes.push_back(diagnostics.substr(start + 14, end - start - 14));
  return notes;
}

bool anyStartsWith(const std::vector<std::string>& texts, const std::string& prefix) {
  for (const std::string& t : texts)
    if (t.rfind(prefix, 0) == 0) return true;
  return false;
}

// Every field of the table, in the table's order, is an entry of the
// summary's field list with the table's line and name, and its value is
// the number the deck holds in the table's columns for it.
// Every named field has the place the reader stores it in, and only those.
TEST(DeckLayout, EveryFieldHasItsPlace) {
  for (const DeckLine& line : kDeckLayout)
    for (int i = 0; i < static_cast<int>(line.slots.size()); ++i)
      EXPECT_EQ(line.slots[static_cast<std::size_t>(i)].place != nullptr, i < line.fieldCount())
          << "line " << line.number << ", field " << i + 1;
}

TEST(DeckLayout, TheSummaryListsEveryFieldAsTheTableLaysItOut) {
  const std::vector<std::string> deck = distinctDeck();
  const DeckRun r = run(joined(deck), true);
  ASSERT_EQ(r.result.status, 0) << r.result.diagnostics;
  const size_t fields = r.summary.find("\"fields\": [");
  ASSERT_NE(fields, std::string::npos);
  const std::regex entry(R"re("line": (\d+),\s*"name": "(\w+)",\s*"value": ([^\n]*)\n)re");
  std::sregex_iterator next(r.summary.begin() + static_cast<std::ptrdiff_t>(fields), r.summary.end(), entry), end;
  for (const DeckLine& line : kDeckLayout)
    for (int i = 0; i < line.fieldCount(); ++i) {
      const DeckField& field = line.fields()[static_cast<size_t>(i)];
      SCOPED_TRACE(std::string(field.name));
      ASSERT_NE(next, end) << "the summary lists fewer fields than the table";
      const std::smatch m = *next;
      ++next;
      EXPECT_EQ(std::stoi(m[1]), line.number);
      EXPECT_EQ(m[2].str(), field.name);
      const std::string typed = columnsOf(deck[static_cast<size_t>(line.number - 1)], line.columns(i));
      const std::string value = m[3];
      if (!line.isNumber(i))
        EXPECT_EQ(value, "\"" + typed + "\"");
      else if (line.element(i).kind == FormatElement::Kind::Integer)
        EXPECT_EQ(std::stoi(value), std::stoi(typed)) << typed;
      else
        EXPECT_EQ(std::strtof(value.c_str(), nullptr), std::strtof(typed.c_str(), nullptr)) << typed;
    }
  EXPECT_EQ(next, end) << "the summary lists more fields than the table";
}

// For every number field of the table: a letter in its first column is a
// READ failure that names the table's line, what the line holds with the
// field's columns among them, and the field's columns; a digit just before
// it (the number begun one column early) is a note that names the column
// before and the field's columns; a real typed without its point is a
// note that names the table's line, columns and the field.
TEST(DeckLayout, DiagnosticsAndNotesNameTheTablesColumns) {
  const std::vector<std::string> base = distinctDeck();  // no real is zero
  for (const DeckLine& line : kDeckLayout)
    for (int i = 0; i < line.fieldCount(); ++i) {
      if (!line.isNumber(i)) continue;
      const DeckField& field = line.fields()[static_cast<size_t>(i)];
      const DeckColumns c = line.columns(i);
      const std::string name(field.noteName);
      SCOPED_TRACE(std::string(field.name));
      const std::string typed = columnsOf(base[static_cast<size_t>(line.number - 1)], c);
      auto edited = [&](int column, const std::string& text) {
        std::vector<std::string> deck = base;
        std::string& l = deck[static_cast<size_t>(line.number - 1)];
        if (l.size() < column - 1 + text.size()) l.resize(column - 1 + text.size(), ' ');
        l.replace(static_cast<size_t>(column - 1), text.size(), text);
        return joined(deck);
      };

      const DeckRun bad = run(edited(c.first, "x"), false);
      EXPECT_EQ(bad.result.status, 1);
      const std::string lineText = "line " + std::to_string(line.number) + " (";
      const size_t at = bad.result.diagnostics.find("- " + lineText);
      ASSERT_NE(at, std::string::npos) << bad.result.diagnostics;
      const std::string reason = bad.result.diagnostics.substr(at + 2);
      const size_t contentEnd = reason.find("), " + range(c) + (c.first == c.last ? " holds \"x" : " hold \"x"));
      ASSERT_NE(contentEnd, std::string::npos) << reason;
      const std::string content = reason.substr(lineText.size(), contentEnd - lineText.size());
      const std::string own = c.first == c.last ? range(c) : std::to_string(c.first) + "-" + std::to_string(c.last);
      EXPECT_NE(content.find(own), std::string::npos) << content;

      // The field filled with leading zeros, so that its first column holds a digit.
      std::string zeros = typed;
      for (char& ch : zeros)
        if (ch == ' ') ch = '0';
      const DeckRun early = run(edited(c.first - 1, "1" + zeros), false);
      EXPECT_EQ(early.result.status, 0) << early.result.diagnostics;
      EXPECT_TRUE(anyStartsWith(noteLines(early.result.diagnostics),
                                "line " + std::to_string(line.number) + ", column " + std::to_string(c.first - 1) +
                                    " holds the digit \"1\" just before " + name + " (" + range(c) + ")"))
          << early.result.diagnostics;

      if (line.element(i).kind != FormatElement::Kind::Real) continue;
      std::string digits;
      for (char ch : typed)
        if (ch != ' ' && ch != '.') digits += ch;
      const std::string noPoint = std::string(typed.size() - digits.size(), ' ') + digits;
      const DeckRun implied = run(edited(c.first, noPoint), false);
      EXPECT_EQ(implied.result.status, 0) << implied.result.diagnostics;
      EXPECT_TRUE(anyStartsWith(
          noteLines(implied.result.diagnostics),
          "line " + std::to_string(line.number) + ", " + range(c) + " (" + name + ") hold \"" + noPoint + "\""))
          << implied.result.diagnostics;
    }
}

// The notes and diagnostics that name one field without reading it (a
// threshold that leaves no Bragg angle, a matrix range of 0, the cut
// reflection list) name it at the table's place.
TEST(DeckLayout, ValueNotesNameTheTablesPlace) {
  const auto place = [](DeckFieldRef f) {
    return "line " + std::to_string(f.lineNumber()) + ", " + range(f.columns());
  };
  struct Edit {
    DeckFieldRef field;
    std::string value;  // put right-justified in the field's columns
  };
  struct Case {
    DeckFieldRef field;  // the one the text names first
    std::vector<Edit> edits;
    std::string expected;
  };
  constexpr DeckFieldRef wavelength = deckField("wavelength");
  const Case cases[] = {
      {deckField("dMin"),
       {{deckField("dMin"), "2.000000"}, {wavelength, "9.000000"}},
       ": the d threshold 2 angstrom is below half the wavelength 9 angstrom of line " +
           std::to_string(wavelength.lineNumber()) + " (" + range(wavelength.columns()) + ")"},
      {deckField("matrixRange"), {{deckField("matrixRange"), "0"}}, ": the matrix range 0 tests no matrix"},
      {deckField("hMax"), {{deckField("hMax"), "-1"}}, ": the index limit hmax is -1"},
      {deckField("centring"), {{deckField("centring"), "9"}}, ": the centring code 9 is none of"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    std::vector<std::string> deck = templateLines();
    for (const Edit& e : c.edits) putField(deck, e.field, e.value);
    const DeckRun r = run(joined(deck), false);
    EXPECT_NE(r.result.diagnostics.find(place(c.field) + c.expected), std::string::npos) << r.result.diagnostics;
  }
}

}  // namespace
}  // namespace cellan::testing
