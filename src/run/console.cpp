#include <limits.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "cellan/console.hpp"
#include "cellan/failure.hpp"

namespace cellan {
namespace {

// A console that refuses output (a closed terminal, a full disk behind a
// redirection) loses that text, as a stream would; the run goes on.
void writeAll(int descriptor, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(descriptor, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

// The same for several texts, gathered into writes of at most IOV_MAX
// pieces; a short write goes on from the byte where it stopped.
void writeAllGathered(int descriptor, std::span<const std::string_view> texts) {
  std::vector<iovec> pieces;
  pieces.reserve(std::min<std::size_t>(texts.size(), IOV_MAX));
  while (!texts.empty()) {
    pieces.clear();
    for (std::size_t i = 0; i < texts.size() && pieces.size() < IOV_MAX; ++i)
      pieces.push_back(iovec{const_cast<char*>(texts[i].data()), texts[i].size()});
    ssize_t n = ::writev(descriptor, pieces.data(), static_cast<int>(pieces.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    // Past the texts written whole; the one cut short goes on alone.
    while (!texts.empty() && static_cast<std::size_t>(n) >= texts.front().size()) {
      n -= static_cast<ssize_t>(texts.front().size());
      texts = texts.subspan(1);
    }
    if (n > 0) {
      writeAll(descriptor, texts.front().substr(static_cast<std::size_t>(n)));
      texts = texts.subspan(1);
    }
  }
}

}  // namespace

void TextSink::writeGathered(std::span<const std::string_view> texts) {
  if (descriptor_ < 0) {  // a stream or a string
    for (const std::string_view text : texts) write(text);
    flush();
    return;
  }
  flush();
  writeAllGathered(descriptor_, texts);
}

void TextSink::write(std::string_view text) {
  if (stream_ != nullptr) {
    *stream_ << text;
    return;
  }
  if (text_ != nullptr) {
    *text_ += text;
    return;
  }
  pending_ += text;
  if (!pending_.empty() && pending_.back() == '\n') flush();
}

void TextSink::flush() {
  if (stream_ != nullptr) {
    stream_->flush();
    return;
  }
  if (text_ != nullptr) return;
  writeAll(descriptor_, pending_);
  pending_.clear();
}

std::optional<std::string> LineSource::readLine() {
  if (stream_ != nullptr) {
    std::string line;
    if (!std::getline(*stream_, line)) return std::nullopt;
    return line;
  }
  for (;;) {
    const size_t end = buffered_.find('\n', position_);
    if (end != std::string::npos) {
      std::string line = buffered_.substr(position_, end - position_);
      position_ = end + 1;
      return line;
    }
    if (ended_) {
      if (position_ == buffered_.size()) return std::nullopt;
      std::string line = buffered_.substr(position_);
      position_ = buffered_.size();
      return line;
    }
    buffered_.erase(0, position_);
    position_ = 0;
    char chunk[4096];
    const ssize_t n = ::read(descriptor_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended_ = true;
    } else {
      buffered_.append(chunk, static_cast<size_t>(n));
    }
  }
}

Terminal processTerminal() { return {LineSource(STDIN_FILENO), TextSink(STDOUT_FILENO), TextSink(STDERR_FILENO)}; }

Terminal streamTerminal(std::istream& in, std::ostream& out, std::ostream& err) {
  return {LineSource(in), TextSink(out), TextSink(err)};
}

// One write per console line: the break that opens it travels with it.
void Console::writeLine(std::string_view text) {
  if (lineOpen_) {
    std::string line = "\n";
    line += text;
    out_.write(line);
  } else {
    out_.write(text);
  }
  out_.flush();
  lineOpen_ = true;
}

std::string Console::readLine(std::string_view awaited) {
  std::optional<std::string> line = in_.readLine();
  if (!line) {
    if (lineOpen_) {
      out_.write("\n");
      out_.flush();
    }
    lineOpen_ = false;
    failFile(FileOperation::Read, "console", "the console input ended while " + std::string(awaited) + " was awaited");
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  lineOpen_ = false;
  return *line;
}

void Console::endLine() {
  if (lineOpen_) {
    out_.write("\n");
    out_.flush();
  }
  lineOpen_ = false;
}

}  // namespace cellan
