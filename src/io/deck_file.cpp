#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "cellan/deck_layout.hpp"
#include "cellan/failure.hpp"
#include "cellan/files.hpp"
#include "cellan/notes.hpp"

namespace cellan {
namespace {

// Only the first columns of a line matter, but the line end must be found;
// a "line" longer than this is not a deck line (a binary file, /dev/zero).
constexpr size_t kLongestLine = 1 << 20;
constexpr size_t kKeptColumns = 4096;

}  // namespace

std::size_t DeckBytes::read(char* into, std::size_t room) {
  const std::size_t n = std::min(room, bytes_.size());
  std::memcpy(into, bytes_.data(), n);
  bytes_.remove_prefix(n);
  return n;
}

DeckFile::~DeckFile() { close(); }

void DeckFile::connect(const std::string& name, std::unique_ptr<DeckSource> source) {
  name_ = name;
  source_ = std::move(source);
}

void DeckFile::close() { source_.reset(); }

bool DeckFile::fill() {
  if (endOfFile_) return false;
  if (position_ > 0) {
    buffer_.erase(0, position_);
    position_ = 0;
  }
  // A deck is a few kilobytes; a larger chunk would only take stack pages
  // (each first use of one costs a fault) that nothing else uses.
  char chunk[4096];
  const std::size_t n = source_->read(chunk, sizeof chunk);
  if (n == 0) {
    endOfFile_ = true;
    return false;
  }
  buffer_.append(chunk, n);
  return true;
}

// A line ends at CR, LF or CR LF. Zero bytes and a byte 26 at the very end
// of the file belong to no line.
bool DeckFile::nextLine(std::string& line) {
  line.clear();
  size_t scanned = 0;  // characters of this line seen so far
  for (;;) {
    // The line's characters in the buffer, up to its end or the buffer's.
    const size_t size = buffer_.size();
    size_t end = position_;
    while (end < size && buffer_[end] != '\n' && buffer_[end] != '\r') ++end;
    const size_t length = end - position_;
    if (line.size() < kKeptColumns) line.append(buffer_, position_, std::min(length, kKeptColumns - line.size()));
    position_ = end;
    scanned += length;
    if (scanned > kLongestLine)
      failFile(FileOperation::Read, name_,
               "line " + std::to_string(lineNumber_ + 1) + " is longer than " + std::to_string(kLongestLine) +
                   " characters: this is not a deck");
    if (end < size) {
      const bool carriageReturn = buffer_[position_++] == '\r';
      if (carriageReturn) {
        if (position_ == buffer_.size()) fill();
        if (position_ < buffer_.size() && buffer_[position_] == '\n') ++position_;
      }
      return true;
    }
    if (!fill()) break;
  }
  // End of file inside a line: drop the padding, and an empty remainder is no line.
  size_t end = line.size();
  while (end > 0 && (line[end - 1] == '\0' || line[end - 1] == '\x1a')) --end;
  const bool onlyPadding = end == 0;
  line.resize(end);
  return scanned > 0 && !onlyPadding;
}

std::string LineContent::text() const { return line_ != nullptr ? lineContent(*line_) : std::string(text_); }

void DeckFile::readRecord(const RecordFormat& format, std::initializer_list<InputItem> items, const LineContent& content) {
  std::string line;
  if (!nextLine(line)) {
    const int expected = lineNumber_ + 1;
    std::string reason = "end of file: the deck has " + std::to_string(lineNumber_) + " line" +
                         (lineNumber_ == 1 ? "" : "s") + ", but line " + std::to_string(expected) + " (" +
                         content.text() + ") must be read";
    failFile(FileOperation::Read, name_, reason);
  }
  ++lineNumber_;
  lines_.push_back(line);
  FieldError error;
  if (!parseRecord(format, line, items, error)) {
    std::string columns = error.firstColumn == error.lastColumn
                              ? "column " + std::to_string(error.firstColumn)
                              : "columns " + std::to_string(error.firstColumn) + "-" + std::to_string(error.lastColumn);
    const char* holds = error.firstColumn == error.lastColumn ? " holds \"" : " hold \"";
    failFile(FileOperation::Read, name_,
             "line " + std::to_string(lineNumber_) + " (" + content.text() + "), " + columns + holds +
                 shownText(error.text) + "\" where a number under " + error.element + " is expected: " + error.problem);
  }
}

}  // namespace cellan
