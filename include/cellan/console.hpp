// The console of a run: the two file-name answers in, prompts, echoes and
// progress lines out, and the diagnostics.
#pragma once

#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace cellan {

// Where console text goes: a file descriptor for the program (no stream
// objects to set up at start-up), a stream for tests that drive whole runs
// in-process, or a string for the library call.
class TextSink {
 public:
  explicit TextSink(int descriptor) : descriptor_(descriptor) {}
  explicit TextSink(std::ostream& stream) : stream_(&stream) {}
  explicit TextSink(std::string& text) : text_(&text) {}

  // Text is held until a line end or flush(), so a line leaves in one write.
  void write(std::string_view text);
  void flush();
  // The texts after what is held, and all of it out now, as writing each
  // in turn and then flush() would: to a descriptor in gathered writes
  // (writev) straight from where the texts are, so that many lines leave
  // in one write without first being copied together.
  void writeGathered(std::span<const std::string_view> texts);

  TextSink& operator<<(std::string_view text) {
    write(text);
    return *this;
  }
  TextSink& operator<<(char c) {
    write(std::string_view(&c, 1));
    return *this;
  }
  template <std::integral Number>
    requires(!std::same_as<Number, char> && !std::same_as<Number, bool>)
  TextSink& operator<<(Number n) {
    write(std::to_string(n));
    return *this;
  }

 private:
  std::ostream* stream_ = nullptr;
  std::string* text_ = nullptr;
  int descriptor_ = -1;
  std::string pending_;
};

// Where console answers come from: a file descriptor, a stream, or the
// text of the answers given to the library call.
class LineSource {
 public:
  explicit LineSource(int descriptor) : descriptor_(descriptor) {}
  explicit LineSource(std::istream& stream) : stream_(&stream) {}
  // Answers held in memory, read as typed lines.
  static LineSource ofText(std::string text) {
    LineSource source(-1);
    source.buffered_ = std::move(text);
    source.ended_ = true;
    return source;
  }

  // The next line without its line feed; none once the input has ended (a
  // last line without a line feed still counts).
  std::optional<std::string> readLine();

 private:
  std::istream* stream_ = nullptr;
  int descriptor_ = -1;
  std::string buffered_;
  size_t position_ = 0;
  bool ended_ = false;
};

// The three standard streams of a run.
struct Terminal {
  LineSource in;
  TextSink out;
  TextSink err;
};

// Standard input, output and error as the process has them.
Terminal processTerminal();
// The streams given, for in-process runs.
Terminal streamTerminal(std::istream& in, std::ostream& out, std::ostream& err);

// Console lines: the break between two lines is sent at the start of the
// second one, and not after a line the user has just typed.
class Console {
 public:
  Console(LineSource in, TextSink out) : in_(std::move(in)), out_(std::move(out)) {}
  void writeLine(std::string_view text);
  // Reads one answer line (without its line end); a closed input is a failure.
  std::string readLine(std::string_view awaited);
  void endLine();

 private:
  LineSource in_;
  TextSink out_;
  bool lineOpen_ = false;
};

}  // namespace cellan
