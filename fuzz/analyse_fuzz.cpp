// Fuzz target for the library call: the input gives the options, the
// console text and the deck, and analyse() runs on them in memory. Each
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
//                  other options, bit 3 a connected run (below), bit 4 the
//                  summary's values kept, and its text written from them
//                  after the run, which must be the run's own; bits 5-7
//                  all set: the answers keep their line ends (analyse
//                  refuses them with invalid_argument), else a CR becomes a
//                  tab and an LF a blank
//   deck answer    up to the first zero byte
//   report answer  up to the next zero byte
//   deck           the rest, zero bytes and all
// A missing zero byte leaves the later parts empty.
//
// A connected run goes through analyse(RunConnections) as the program's
// does, with the same two fields read as the whole console input (any
// lines, typed or not ended) and the command line's file names (between
// LFs), then a connections byte before the deck:
//   bits 0-1  the deck: 0 whole, 1 in pieces of P + 1 bytes, 2 its open
//             fails, 3 a read after 100 P bytes is refused
//   bits 2-4  the report: 1 every write refused (a file that may be read,
//             not written), 2 writes refused after 1000 P bytes (a full
//             disk), 3 its close refused, 4 its open fails; else it takes
//             everything, and with 5 the console is on file descriptors
//             (a file read, a file written) as the program's is
//   bits 5-7  P
// and the result is held against the same run on sound connections: the
// same in everything when nothing failed (a deck in pieces included),
// else a failure of the connection that failed, exit status 1, with the
// records that reached the report a beginning of the sound run's.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cellan/analyse.hpp"
#include "cellan/failure.hpp"
#include "cellan/files.hpp"
#include "cellan/summary.hpp"
#include "fuzz_support.hpp"

using namespace cellan;
using fuzz::JsonValue;

namespace {

enum class DeckFault { None, Pieces, Open, Read };
enum class ReportFault { None, EveryWrite, Full, Close, Open };

struct Connections {
  DeckFault deck = DeckFault::None;
  ReportFault report = ReportFault::None;
  std::size_t parameter = 0;
  bool descriptors = false;  // the console on file descriptors, as the program's
  bool sound() const { return deck == DeckFault::None && report == ReportFault::None && !descriptors; }
};

struct FuzzInput {
  RunInput run;  // the options and the deck, and the answers of a run in memory
  bool again = false;
  bool connected = false;
  std::string consoleText;              // a connected run's console input
  std::vector<std::string> arguments;  // and its command line's file names
  Connections connections;
};

FuzzInput decode(const std::uint8_t* data, std::size_t size) {
  FuzzInput in;
  if (size == 0) return in;
  const std::uint8_t options = data[0];
  in.run.notes = options & 1;
  in.run.summary = options & 2;
  in.run.summaryValues = options & 16;
  in.again = options & 4;
  in.connected = options & 8;
  const bool keepLineEnds = (options & 0xe0) == 0xe0;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  auto field = [&] {
    const size_t end = std::min(rest.find('\0'), rest.size());
    std::string text(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
    return text;
  };
  std::string first = field(), second = field();
  if (in.connected) {
    in.consoleText = std::move(first);
    for (size_t at = 0; !second.empty() && at <= second.size();) {
      const size_t end = std::min(second.find('\n', at), second.size());
      in.arguments.push_back(second.substr(at, end - at));
      at = end + 1;
    }
    if (!rest.empty()) {
      const auto byte = static_cast<std::uint8_t>(rest.front());
      rest.remove_prefix(1);
      in.connections.deck = static_cast<DeckFault>(byte & 3);
      const int report = (byte >> 2) & 7;
      in.connections.report = report <= 4 ? static_cast<ReportFault>(report) : ReportFault::None;
      in.connections.descriptors = report == 5;
      in.connections.parameter = byte >> 5;
    }
  } else {
    for (std::string* answer : {&first, &second})
      if (!keepLineEnds) {
        std::replace(answer->begin(), answer->end(), '\r', '\t');
        std::replace(answer->begin(), answer->end(), '\n', ' ');
      }
    in.run.deckName = std::move(first);
    in.run.reportName = std::move(second);
  }
  in.run.deck = std::string(rest);
  return in;
}

// A deck in pieces, or one whose read is refused after `refusedAfter` bytes.
class FaultyDeck final : public DeckSource {
 public:
  FaultyDeck(std::string_view bytes, std::size_t piece, std::size_t refusedAfter, std::string name, bool& refused)
      : bytes_(bytes), piece_(piece), refusedAfter_(refusedAfter), name_(std::move(name)), refused_(refused) {}
  std::size_t read(char* into, std::size_t room) override {
    if (given_ >= refusedAfter_ && !bytes_.empty()) {
      refused_ = true;
      failFile(FileOperation::Read, name_, "the fuzz target refuses this read");
    }
    const std::size_t n = std::min({room, piece_, bytes_.size(), refusedAfter_ - given_});
    std::memcpy(into, bytes_.data(), n);
    bytes_.remove_prefix(n);
    given_ += n;
    return n;
  }

 private:
  std::string_view bytes_;
  std::size_t piece_, refusedAfter_, given_ = 0;
  std::string name_;
  bool& refused_;
};

// A report that takes everything, refuses every write, fills up, or
// refuses its close.
class FaultyReport final : public ReportSink {
 public:
  FaultyReport(std::string& into, ReportFault fault, std::size_t room, std::string name)
      : into_(into), fault_(fault), room_(room), name_(std::move(name)) {}
  const char* refusal() const override {
    return fault_ == ReportFault::EveryWrite ? "the fuzz target refuses every write" : nullptr;
  }
  std::size_t write(const char* bytes, std::size_t size) override {
    if (fault_ == ReportFault::Full) {
      if (into_.size() >= room_) failFile(FileOperation::Write, name_, "the fuzz target's report is full");
      size = std::min(size, room_ - into_.size());
    }
    into_.append(bytes, size);
    return size;
  }
  void close() override {
    if (fault_ == ReportFault::Close) failFile(FileOperation::Write, name_, "the fuzz target refuses the close");
  }

 private:
  std::string& into_;
  ReportFault fault_;
  std::size_t room_;
  std::string name_;
};

// What a connected run did to its connections.
struct Connected {
  RunResult result;  // with the report as its connection received it
  bool deckConnected = false, reportConnected = false, readRefused = false;
};

// A file of the scratch directory opened as a console descriptor.
struct ScratchDescriptor {
  int fd;
  ScratchDescriptor(const std::string& path, int flags) : fd(::open(path.c_str(), flags | O_CLOEXEC, 0600)) {
    if (fd < 0) fuzz::broken("cannot open a scratch file", path);
  }
  ~ScratchDescriptor() { ::close(fd); }
};

Connected runConnected(const FuzzInput& in, bool notes, bool summary, const Connections& c) {
  Connected out;
  std::string report, console;
  const std::size_t p = c.parameter;
  static const std::string consoleIn = fuzz::scratchDirectory() + "/console.in";
  static const std::string consoleOut = fuzz::scratchDirectory() + "/console.out";
  std::optional<ScratchDescriptor> typed, shown;
  if (c.descriptors) {
    fuzz::writeFile(consoleIn, in.consoleText);
    typed.emplace(consoleIn, O_RDONLY);
    shown.emplace(consoleOut, O_WRONLY | O_CREAT | O_TRUNC);
  }
  RunConnections connections{
      c.descriptors ? LineSource(typed->fd) : LineSource::ofText(in.consoleText),
      c.descriptors ? TextSink(shown->fd) : TextSink(console),
      [&](DeckFile& deck, const std::string& name) {
        out.deckConnected = true;
        deck.connect(name, nullptr);
        if (c.deck == DeckFault::Open) failFile(FileOperation::Open, name, "the fuzz target opens no deck");
        const std::size_t piece = c.deck == DeckFault::Pieces ? p + 1 : SIZE_MAX;
        const std::size_t refusedAfter = c.deck == DeckFault::Read ? 100 * p : SIZE_MAX;
        deck.connect(name, std::make_unique<FaultyDeck>(in.run.deck, piece, refusedAfter, name, out.readRefused));
      },
      [&](ReportFile& file, const std::string& name, const DeckFile&) {
        out.reportConnected = true;
        file.connect(name, nullptr);
        if (c.report == ReportFault::Open) failFile(FileOperation::Open, name, "the fuzz target opens no report");
        file.connect(name, std::make_unique<FaultyReport>(report, c.report, 1000 * p, name));
      },
      in.arguments,
      notes,
      summary};
  out.result = analyse(std::move(connections)).result;
  out.result.report = std::move(report);
  out.result.console = c.descriptors ? fuzz::fileEnds(consoleOut, SIZE_MAX, 0).head : std::move(console);
  return out;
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

// `answers`: the two answers of a run in memory, whose echoes are known.
// Only a complete run stops.
void checkStop(const RunResult& r) {
  if (r.exitStatus == 0) {
    CELLAN_FUZZ_CHECK(endsWith(r.console, "\nCALCULATIONS HAVE BEGUN ... PLEASE WAIT\n  \nStop - Program terminated.\n"),
                      r.console);
  } else {
    CELLAN_FUZZ_CHECK(r.console.find("Stop - Program terminated.") == std::string::npos, r.console);
  }
}

void checkConsole(const RunInput* answers, const RunResult& r) {
  const std::string& console = r.console;
  CELLAN_FUZZ_CHECK(console.starts_with("  \nPlease enter input data filename :\n  \n?"), console);
  // The echoes show the name fields as read, blanks and all.
  if (answers == nullptr) return checkStop(r);
  const std::pair<std::string_view, const std::string*> echoes[] = {{"\n Input file : ", &answers->deckName},
                                                                    {"\n Output file : ", &answers->reportName}};
  for (const auto& [echo, answer] : echoes) {
    const size_t at = console.find(echo);
    if (at != std::string::npos)
      CELLAN_FUZZ_CHECK(console.compare(at + echo.size(), 21, nameField(*answer) + "\n") == 0,
                        console);
  }
  checkStop(r);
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
  CELLAN_FUZZ_CHECK(require(s.member("version"), JsonValue::Kind::Number, "version", json).text == "2", json);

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
// `in` gives the options; `answers` as for checkConsole; `wholeRecords`
// unless the report's connection refused writes half-way.
std::optional<JsonValue> check(const RunInput& in, const RunResult& r, const RunInput* answers,
                               bool wholeRecords = true) {
  CELLAN_FUZZ_CHECK(r.exitStatus == 0 || r.exitStatus == 1, "exit status " + std::to_string(r.exitStatus));
  CELLAN_FUZZ_CHECK(r.diagnostic.empty() == (r.exitStatus == 0),
                    "exit status " + std::to_string(r.exitStatus) + " with the diagnostic\n" + r.diagnostic);
  if (r.exitStatus == 1) {
    CELLAN_FUZZ_CHECK(r.diagnostic.starts_with("\nrun-time error "), r.diagnostic);
    CELLAN_FUZZ_CHECK(r.diagnostic.find("\n- ") != std::string::npos && endsWith(r.diagnostic, "\n"), r.diagnostic);
    // A second failure (a report refusing its records at the close after
    // the first) adds its own diagnostic; the same one is never given twice.
    std::vector<std::string_view> failures;
    const std::string_view text = r.diagnostic;
    for (size_t at = 0; at != std::string_view::npos;) {
      const size_t next = text.find("\nrun-time error ", at + 1);
      failures.push_back(text.substr(at, next == std::string_view::npos ? next : next - at));
      at = next;
    }
    std::sort(failures.begin(), failures.end());
    CELLAN_FUZZ_CHECK(std::adjacent_find(failures.begin(), failures.end()) == failures.end(),
                      "one failure reported twice:" + r.diagnostic);
  }
  if (wholeRecords) checkRecords(r.report);
  checkConsole(answers, r);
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

// The same run with the other options: the notes and the summary change
// nothing else, and each summary's notes are the other run's notes.
void checkAgainstOtherOptions(const RunInput& in, const RunResult& first, const std::optional<JsonValue>& firstSummary,
                              const RunResult& second, const std::optional<JsonValue>& secondSummary) {
  CELLAN_FUZZ_CHECK(second.report == first.report, "the options changed the report");
  CELLAN_FUZZ_CHECK(second.console == first.console, "the options changed the console:\n" + first.console +
                                                         "\n--- then ---\n" + second.console);
  CELLAN_FUZZ_CHECK(second.diagnostic == first.diagnostic,
                    "the options changed the diagnostic:\n" + first.diagnostic + "\n--- then ---\n" + second.diagnostic);
  CELLAN_FUZZ_CHECK(second.exitStatus == first.exitStatus, "the options changed the exit status");
  if (firstSummary && !in.notes)
    CELLAN_FUZZ_CHECK(notesOf(*firstSummary, first.summary) == second.notes,
                      "the summary's notes differ from the notes of the same run");
  if (secondSummary && in.notes)
    CELLAN_FUZZ_CHECK(notesOf(*secondSummary, second.summary) == first.notes,
                      "the summary's notes differ from the notes of the same run");
}

void checkSame(const RunResult& a, const RunResult& b, const char* what) {
  CELLAN_FUZZ_CHECK(a.report == b.report, std::string(what) + " changed the report");
  CELLAN_FUZZ_CHECK(a.console == b.console, std::string(what) + " changed the console:\n" + a.console + "\n--- then ---\n" + b.console);
  CELLAN_FUZZ_CHECK(a.notes == b.notes, std::string(what) + " changed the notes");
  CELLAN_FUZZ_CHECK(a.diagnostic == b.diagnostic, std::string(what) + " changed the diagnostic:\n" + a.diagnostic +
                                                      "\n--- then ---\n" + b.diagnostic);
  CELLAN_FUZZ_CHECK(a.summary == b.summary, std::string(what) + " changed the summary");
  CELLAN_FUZZ_CHECK(a.exitStatus == b.exitStatus, std::string(what) + " changed the exit status");
}

int fuzzInMemory(const FuzzInput& in) {
  RunResult first;
  try {
    first = run(in.run);
  } catch (const std::invalid_argument&) {
    return 0;
  }
  CELLAN_FUZZ_CHECK(!holdsLineEnd(in.run.deckName) && !holdsLineEnd(in.run.reportName),
                    "an answer with a line end was taken");
  const std::optional<JsonValue> firstSummary = check(in.run, first, &in.run);
  CELLAN_FUZZ_CHECK((first.summaryValues != nullptr) == in.run.summaryValues,
                    "the summary's values are kept without being asked for, or not when asked");
  if (first.summaryValues && in.run.summary)
    CELLAN_FUZZ_CHECK(summaryJson(*first.summaryValues) == first.summary,
                      "the summary written from its kept values is not the run's");
  if (!in.again) return 0;
  RunInput other = in.run;
  other.notes = !other.notes;
  other.summary = !other.summary;
  const RunResult second = run(other);
  checkAgainstOtherOptions(in.run, first, firstSummary, second, check(other, second, &other));
  return 0;
}

int fuzzConnected(const FuzzInput& in) {
  const Connections& c = in.connections;
  const Connected faulty = runConnected(in, in.run.notes, in.run.summary, c);
  const RunResult& f = faulty.result;
  const std::optional<JsonValue> summary = check(in.run, f, nullptr, c.report != ReportFault::Full);
  if (c.sound()) {
    if (!in.again) return 0;
    RunInput other = in.run;
    other.notes = !other.notes;
    other.summary = !other.summary;
    const RunResult second = runConnected(in, other.notes, other.summary, c).result;
    checkAgainstOtherOptions(in.run, f, summary, second, check(other, second, nullptr));
    return 0;
  }

  // The same run on sound connections, and which fault the faulty run met.
  const Connected sound = runConnected(in, in.run.notes, in.run.summary, Connections{});
  const RunResult& r = sound.result;
  check(in.run, r, nullptr);
  CELLAN_FUZZ_CHECK(r.report.starts_with(f.report), "the records that reached the report are not the sound run's");
  const bool deckFailed = (c.deck == DeckFault::Open && faulty.deckConnected) || faulty.readRefused;
  const std::size_t room = 1000 * c.parameter;
  bool reportFailed = false;
  std::string reportBytes = r.report;  // what the faulty report should hold
  if (!deckFailed && faulty.reportConnected) {
    switch (c.report) {
      case ReportFault::EveryWrite:
      case ReportFault::Open:
        reportFailed = !r.report.empty() || c.report == ReportFault::Open;
        reportBytes.clear();
        break;
      case ReportFault::Full:
        reportFailed = r.report.size() > room;
        reportBytes.resize(std::min(room, r.report.size()));
        break;
      case ReportFault::Close:
        reportFailed = true;
        break;
      case ReportFault::None:
        break;
    }
  }
  if (!deckFailed && !reportFailed) {
    checkSame(r, f, "a deck in pieces, a console on descriptors or a fault never met");
    return 0;
  }
  CELLAN_FUZZ_CHECK(f.exitStatus == 1, "a failed connection, and the run reports success");
  if (deckFailed) {
    CELLAN_FUZZ_CHECK(f.diagnostic.find(c.deck == DeckFault::Open ? ": OPEN(" : ": READ(") != std::string::npos,
                      f.diagnostic);
    if (c.deck == DeckFault::Open) CELLAN_FUZZ_CHECK(f.report.empty(), "a report without a deck");
  } else {
    CELLAN_FUZZ_CHECK(f.diagnostic.find(c.report == ReportFault::Open ? ": OPEN(" : ": WRITE(") != std::string::npos,
                      f.diagnostic);
    CELLAN_FUZZ_CHECK(f.report == reportBytes, "the report holds " + std::to_string(f.report.size()) +
                                                   " bytes, not the sound run's first " +
                                                   std::to_string(reportBytes.size()));
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  checkParser();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzInput in = decode(data, size);
  return in.connected ? fuzzConnected(in) : fuzzInMemory(in);
}
