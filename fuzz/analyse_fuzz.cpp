// Fuzz target for the library call: the input gives the options, the two
// console answers and the deck, and analyse() runs on them in memory. Each
// result is checked against what it promises on its own: the exit status
// and the diagnostic agree, the report is a sequence of whole CR LF
// records, the console dialogue opens and ends as a run does, the JSON
// summary parses strictly and agrees with the exit status and the notes.
// On some inputs the same run is made again with the other options, and
// the report, console, diagnostic and exit status must not change: the
// notes and the summary only observe a run.
//
// The input, byte by byte:
//   options byte   bit 0 notes, bit 1 summary, bit 2 run again with the
//                  other options; bits 5-7 all set: the answers keep their
//                  line ends (analyse refuses them with invalid_argument),
//                  else a CR becomes a tab and an LF a blank
//   deck answer    up to the first zero byte
//   report answer  up to the next zero byte
//   deck           the rest, zero bytes and all
// A missing zero byte leaves the later parts empty.
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cellan/analyse.hpp"
#include "fuzz_support.hpp"

using namespace cellan;
using fuzz::JsonValue;

namespace {

struct FuzzInput {
  RunInput run;
  bool again = false;
};

FuzzInput decode(const std::uint8_t* data, std::size_t size) {
  FuzzInput in;
  if (size == 0) return in;
  const std::uint8_t options = data[0];
  in.run.notes = options & 1;
  in.run.summary = options & 2;
  in.again = options & 4;
  const bool keepLineEnds = (options & 0xe0) == 0xe0;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  auto answer = [&] {
    const size_t end = std::min(rest.find('\0'), rest.size());
    std::string text(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (!keepLineEnds) {
      std::replace(text.begin(), text.end(), '\r', '\t');
      std::replace(text.begin(), text.end(), '\n', ' ');
    }
    return text;
  };
  in.run.deckName = answer();
  in.run.reportName = answer();
  in.run.deck = std::string(rest);
  return in;
}

bool endsWith(std::string_view s, std::string_view tail) { return s.size() >= tail.size() && s.ends_with(tail); }

// The 20-character name field an answer fills: padded with blanks or cut.
std::string nameField(const std::string& answer) {
  std::string field = answer.substr(0, 20);
  field.resize(20, ' ');
  return field;
}

// Every CR is followed by an LF, every LF follows a CR, and the last record
// has its end: a report is whole records, also after a failure. (memchr: a
// report can be 15 MB.)
void checkRecords(const std::string& report) {
  const char* begin = report.data();
  const char* end = begin + report.size();
  for (const char* at = begin; (at = static_cast<const char*>(std::memchr(at, '\r', end - at))) != nullptr; ++at)
    CELLAN_FUZZ_CHECK(at + 1 < end && at[1] == '\n', "a CR without its LF at byte " + std::to_string(at - begin));
  for (const char* at = begin; (at = static_cast<const char*>(std::memchr(at, '\n', end - at))) != nullptr; ++at)
    CELLAN_FUZZ_CHECK(at > begin && at[-1] == '\r', "an LF without its CR at byte " + std::to_string(at - begin));
  CELLAN_FUZZ_CHECK(report.empty() || endsWith(report, "\r\n"), "the report ends inside a record");
}

void checkConsole(const RunInput& in, const RunResult& r) {
  const std::string& console = r.console;
  CELLAN_FUZZ_CHECK(console.starts_with("  \nPlease enter input data filename :\n  \n?"), console);
  // The echoes show the name fields as read, blanks and all.
  const std::pair<std::string_view, const std::string*> echoes[] = {{"\n Input file : ", &in.deckName},
                                                                    {"\n Output file : ", &in.reportName}};
  for (const auto& [echo, answer] : echoes) {
    const size_t at = console.find(echo);
    if (at != std::string::npos)
      CELLAN_FUZZ_CHECK(console.compare(at + echo.size(), 21, nameField(*answer) + "\n") == 0,
                        console);
  }
  if (r.exitStatus == 0) {
    CELLAN_FUZZ_CHECK(endsWith(console, "\nCALCULATIONS HAVE BEGUN ... PLEASE WAIT\n  \nStop - Program terminated.\n"),
                      console);
  } else {
    CELLAN_FUZZ_CHECK(console.find("Stop - Program terminated.") == std::string::npos, console);
  }
}

std::string showNotes(const std::vector<std::string>& notes) {
  std::string text;
  for (const std::string& n : notes) text += "[" + n + "]\n";
  return text;
}

const JsonValue& require(const JsonValue* v, JsonValue::Kind kind, const char* what, const std::string& json) {
  CELLAN_FUZZ_CHECK(v != nullptr && v->kind == kind, std::string(what) + " missing or of another kind in\n" + json);
  return *v;
}

std::vector<std::string> notesOf(const JsonValue& summary, const std::string& json) {
  std::vector<std::string> notes;
  for (const JsonValue& n : require(summary.member("notes"), JsonValue::Kind::Array, "notes", json).items) {
    CELLAN_FUZZ_CHECK(n.kind == JsonValue::Kind::String, "a note that is no string");
    notes.push_back(n.text);
  }
  return notes;
}

// The parsed summary, after its own checks against the run's result.
JsonValue checkSummary(const RunResult& r) {
  const std::string& json = r.summary;
  std::string error;
  // What is checked lies at depth 3 at most (the lines of the deck, the
  // failure's message); the matrices and reflections below are only judged.
  std::optional<JsonValue> parsed = fuzz::parseJson(json, error, 3);
  CELLAN_FUZZ_CHECK(parsed.has_value(), "the summary is no JSON text: " + error + "\n" + json);
  CELLAN_FUZZ_CHECK(endsWith(json, "}\n"), "the summary does not end its last line");
  const JsonValue& s = require(&*parsed, JsonValue::Kind::Object, "the summary", json);
  CELLAN_FUZZ_CHECK(require(s.member("schema"), JsonValue::Kind::String, "schema", json).text == "cellan-summary", json);
  CELLAN_FUZZ_CHECK(require(s.member("version"), JsonValue::Kind::Number, "version", json).text == "1", json);

  const JsonValue& deck = require(s.member("deck"), JsonValue::Kind::Object, "deck", json);
  const JsonValue& linesRead = require(deck.member("linesRead"), JsonValue::Kind::Number, "deck.linesRead", json);
  const JsonValue& lines = require(deck.member("lines"), JsonValue::Kind::Array, "deck.lines", json);
  CELLAN_FUZZ_CHECK(linesRead.text == std::to_string(lines.items.size()) && lines.items.size() <= 23, json);
  for (const JsonValue& line : lines.items) {
    CELLAN_FUZZ_CHECK(line.kind == JsonValue::Kind::String, "a deck line that is no string");
    // A deck line ends at a CR or an LF, so it holds neither.
    CELLAN_FUZZ_CHECK(line.text.find_first_of("\r\n") == std::string::npos, line.text);
  }

  const JsonValue& end = require(s.member("end"), JsonValue::Kind::Object, "end", json);
  const std::string& status = require(end.member("status"), JsonValue::Kind::String, "end.status", json).text;
  const JsonValue& exitStatus = require(end.member("exitStatus"), JsonValue::Kind::Number, "end.exitStatus", json);
  CELLAN_FUZZ_CHECK(exitStatus.text == std::to_string(r.exitStatus), json);
  const bool failed = !r.diagnostic.empty();
  CELLAN_FUZZ_CHECK(failed ? status == "failure" : status == "normal" || status == "rejected", status);
  const JsonValue* failure = end.member("failure");
  CELLAN_FUZZ_CHECK(failure != nullptr, json);
  if (failed) {
    require(failure, JsonValue::Kind::Object, "end.failure", json);
    for (const char* name : {"kind", "function", "phase"})
      require(failure->member(name), JsonValue::Kind::String, name, json);
    // The message is the diagnostic without its empty first line and the
    // line that names the failure.
    const std::string& message = require(failure->member("message"), JsonValue::Kind::String, "message", json).text;
    CELLAN_FUZZ_CHECK(!message.empty() && r.diagnostic.find(message) != std::string::npos,
                      message + "\n--- not in ---\n" + r.diagnostic);
  } else {
    CELLAN_FUZZ_CHECK(failure->kind == JsonValue::Kind::Null, json);
  }
  // A rejected cell has no cell in the summary, and a cell that was not
  // rejected has one unless the run failed before reading it.
  const JsonValue& cell = *s.member("cell");
  if (status == "rejected") CELLAN_FUZZ_CHECK(cell.kind == JsonValue::Kind::Null, json);
  if (status == "normal") CELLAN_FUZZ_CHECK(cell.kind == JsonValue::Kind::Object, json);
  return std::move(*parsed);
}

// What every result must hold by itself; the parsed summary when one was asked.
std::optional<JsonValue> check(const RunInput& in, const RunResult& r) {
  CELLAN_FUZZ_CHECK(r.exitStatus == 0 || r.exitStatus == 1, "exit status " + std::to_string(r.exitStatus));
  CELLAN_FUZZ_CHECK(r.diagnostic.empty() == (r.exitStatus == 0),
                    "exit status " + std::to_string(r.exitStatus) + " with the diagnostic\n" + r.diagnostic);
  if (r.exitStatus == 1) {
    CELLAN_FUZZ_CHECK(r.diagnostic.starts_with("\nrun-time error "), r.diagnostic);
    CELLAN_FUZZ_CHECK(r.diagnostic.find("\n- ") != std::string::npos && endsWith(r.diagnostic, "\n"), r.diagnostic);
  }
  checkRecords(r.report);
  checkConsole(in, r);
  if (!in.notes) CELLAN_FUZZ_CHECK(r.notes.empty(), "notes that were not asked for:\n" + showNotes(r.notes));
  for (const std::string& note : r.notes)
    CELLAN_FUZZ_CHECK(!note.empty() && note.find_first_of("\r\n") == std::string::npos, showNotes(r.notes));
  if (!in.summary) {
    CELLAN_FUZZ_CHECK(r.summary.empty(), "a summary that was not asked for");
    return std::nullopt;
  }
  JsonValue summary = checkSummary(r);
  if (in.notes) {
    const std::vector<std::string> jsonNotes = notesOf(summary, r.summary);
    CELLAN_FUZZ_CHECK(jsonNotes == r.notes,
                      "the summary's notes\n" + showNotes(jsonNotes) + "--- differ from the run's ---\n" + showNotes(r.notes));
  }
  return summary;
}

bool holdsLineEnd(const std::string& answer) { return answer.find_first_of("\r\n") != std::string::npos; }

RunResult run(const RunInput& in) {
  try {
    return analyse(in);
  } catch (const std::invalid_argument&) {
    // The documented refusal of an answer that is more than one console line.
    CELLAN_FUZZ_CHECK(holdsLineEnd(in.deckName) || holdsLineEnd(in.reportName), "invalid_argument without a line end");
    throw;
  }
}

// The parser is the judge of every summary, so it is tried first on texts
// whose verdict is known: a parser that accepted anything would pass every
// run.
void checkParser() {
  struct Case {
    std::string_view text;
    bool valid;
  };
  constexpr Case cases[] = {
      {"{\"a\": [1, -0.5, 2e-3, 1E+38, true, false, null], \"b\": {}}\n", true},
      {"\"\\u00e9\\u0000\\ud83d\\ude00\\\"\\/\"", true},
      {" [ ] ", true},
      {"[\"\xc3\xa9\xf0\x9f\x98\x80\"]", true},
      {"[\"\xc0\xa9\"]", false},
      {"[\"\xed\xa0\x80\"]", false},
      {"[1,]", false},
      {"{\"a\": 1,}", false},
      {"{\"a\": 1, \"a\": 2}", false},
      {"[01]", false},
      {"[1.]", false},
      {"[.5]", false},
      {"[inf]", false},
      {"[nan]", false},
      {"[-]", false},
      {"[1e]", false},
      {"\"tab\there\"", false},
      {"\"\xe9\"", false},
      {"\"\\ud800\"", false},
      {"\"\\x41\"", false},
      {"{} {}", false},
      {"", false},
      {"{\"a\" 1}", false},
      {"[1 2]", false},
      {"tru", false},
  };
  for (const Case& c : cases) {
    std::string error;
    const bool parsed = fuzz::parseJson(c.text, error).has_value();
    CELLAN_FUZZ_CHECK(parsed == c.valid, "the JSON parser misjudges " + std::string(c.text) + " " + error);
  }
  std::string error;
  const std::optional<JsonValue> v = fuzz::parseJson("{\"n\": [\"x\\u00ffy\"]}", error);
  CELLAN_FUZZ_CHECK(v && v->member("n") && v->member("n")->items.at(0).text == "x\xffy", "a Latin-1 escape misread");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  checkParser();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzInput in = decode(data, size);
  RunResult first;
  try {
    first = run(in.run);
  } catch (const std::invalid_argument&) {
    return 0;
  }
  CELLAN_FUZZ_CHECK(!holdsLineEnd(in.run.deckName) && !holdsLineEnd(in.run.reportName),
                    "an answer with a line end was taken");
  const std::optional<JsonValue> firstSummary = check(in.run, first);
  if (!in.again) return 0;

  RunInput other = in.run;
  other.notes = !other.notes;
  other.summary = !other.summary;
  const RunResult second = run(other);
  const std::optional<JsonValue> secondSummary = check(other, second);
  CELLAN_FUZZ_CHECK(second.report == first.report, "the options changed the report");
  CELLAN_FUZZ_CHECK(second.console == first.console, "the options changed the console:\n" + first.console +
                                                         "\n--- then ---\n" + second.console);
  CELLAN_FUZZ_CHECK(second.diagnostic == first.diagnostic,
                    "the options changed the diagnostic:\n" + first.diagnostic + "\n--- then ---\n" + second.diagnostic);
  CELLAN_FUZZ_CHECK(second.exitStatus == first.exitStatus, "the options changed the exit status");
  // The notes of the summary are the notes the other run gave.
  if (firstSummary && other.notes)
    CELLAN_FUZZ_CHECK(notesOf(*firstSummary, first.summary) == second.notes,
                      "the summary's notes differ from the notes of the same run");
  if (secondSummary && in.run.notes)
    CELLAN_FUZZ_CHECK(notesOf(*secondSummary, second.summary) == first.notes,
                      "the summary's notes differ from the notes of the same run");
  return 0;
}
