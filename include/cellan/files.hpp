// The two connections of a run: the deck, read one line at a time, and the
// report, written one record at a time. What stands behind them (a file the
// program opened, or bytes in memory for the library call) is a DeckSource
// and a ReportSink; the run itself never opens a file.
#pragma once

#include <cstdint>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cellan/format.hpp"

namespace cellan {

// Where a deck's bytes come from.
class DeckSource {
 public:
  virtual ~DeckSource() = default;
  // Up to `room` bytes into `into`, at least one while the deck goes on;
  // 0 at its end. A refusal is a READ failure of the deck.
  virtual std::size_t read(char* into, std::size_t room) = 0;
};

// Where a report's records go.
class ReportSink {
 public:
  virtual ~ReportSink() = default;
  // Why every write would be refused (an existing file that may be read but
  // not written), or null: such a report fails at its first record.
  virtual const char* refusal() const { return nullptr; }
  // Writes some of `size` bytes and returns how many (at least one); a
  // refusal is a WRITE failure of the report.
  virtual std::size_t write(const char* bytes, std::size_t size) = 0;
  // After the last write; a refusal is a WRITE failure.
  virtual void close() {}
};

// A deck held in memory: its bytes are read as a file's would be.
class DeckBytes final : public DeckSource {
 public:
  explicit DeckBytes(std::string_view bytes) : bytes_(bytes) {}
  std::size_t read(char* into, std::size_t room) override;

 private:
  std::string_view bytes_;
};

// A report kept in memory. Every report is bounded, so it is held whole: the
// reflection list stops at kReflectionCapacity entries, and a matrix test
// prints at most every one of its matrices, 67704 at range 2 (a larger
// range is deferred to the reduced cell at range 1). The longest, a range-2
// test in which every matrix matches, with 2000 reflections and the Buerger
// test beside it, is about 16 MB (15.75 MB measured, about 230 bytes a
// matched matrix).
class ReportBytes final : public ReportSink {
 public:
  explicit ReportBytes(std::string& into) : into_(into) {}
  std::size_t write(const char* bytes, std::size_t size) override {
    into_.append(bytes, size);
    return size;
  }

 private:
  std::string& into_;
};

class FieldMemo;
struct DeckLine;

// What a deck line holds, for the diagnostic of a line that ends the deck
// early or holds a bad field: a text as given, or a line of the deck's
// layout, whose text is formed only when a diagnostic needs it.
class LineContent {
 public:
  LineContent(std::string_view text) : text_(text) {}
  LineContent(const char* text) : text_(text) {}
  explicit LineContent(const DeckLine& line) : line_(&line) {}
  std::string text() const;

 private:
  std::string_view text_;
  const DeckLine* line_ = nullptr;
};

class DeckFile {
 public:
  DeckFile() = default;
  DeckFile(const DeckFile&) = delete;
  DeckFile& operator=(const DeckFile&) = delete;
  ~DeckFile();

  // Connects the deck named `name` in the dialogue to its bytes; without a
  // source the deck is named but not open (its open failed).
  void connect(const std::string& name, std::unique_ptr<DeckSource> source);
  bool isOpen() const { return source_ != nullptr; }
  const std::string& name() const { return name_; }
  const DeckSource* source() const { return source_.get(); }
  void close();

  // Reads the next line under `format`. `content` says what the line holds,
  // for the diagnostic when the deck ends before it or a field is bad.
  void readRecord(const RecordFormat& format, std::initializer_list<InputItem> items, const LineContent& content);

  int linesRead() const { return lineNumber_; }
  // The text of every line read so far (its first 4096 columns), line 1 first.
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  bool nextLine(std::string& line);
  bool fill();

  std::unique_ptr<DeckSource> source_;
  std::string name_;
  std::string buffer_;
  size_t position_ = 0;
  bool endOfFile_ = false;
  int lineNumber_ = 0;
  std::vector<std::string> lines_;
  std::string lastContent_;
};

class ReportFile {
 public:
  ReportFile();
  ~ReportFile();
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;

  // Connects the report named `name` in the dialogue to where its records
  // go; without a sink it is named but not open. A sink that refuses writes
  // fails at the first record.
  void connect(const std::string& name, std::unique_ptr<ReportSink> sink);
  bool isOpen() const { return sink_ != nullptr; }
  const std::string& name() const { return name_; }

  // The records of one write, buffered; a refused write is a WRITE failure,
  // at the latest when the buffer is flushed.
  void writeRecord(const RecordFormat& format, std::initializer_list<OutputItem> items = {});

  // Writes what is buffered; a refused write is a WRITE failure.
  void flush();
  // Flushes and closes; a refused write is a WRITE failure.
  void close();

 private:
  // Fails when the file refuses writes; otherwise flushes, or grows the
  // buffer, until it has `room` bytes free.
  void makeRoom(std::size_t room);
  // The records of a write that writeRecord leaves to the general
  // interpreter: all of them, or the rest of its one pass from the element
  // `from` on, with the item `next`, at `written`.
  void writeRecords(const RecordFormat& format, std::initializer_list<OutputItem> items);
  void resumeRecords(const RecordFormat& format, const FormatElement* from, const OutputItem* next, char* written);

  std::unique_ptr<ReportSink> sink_;
  std::string name_;
  // Records not yet written to the file: buffered_ bytes of capacity_.
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  // capacity_, or 0 once the file refuses writes: the one bound a write
  // with room under it needs to check.
  std::size_t writable_ = 0;
  std::size_t buffered_ = 0;
  std::unique_ptr<FieldMemo> memo_;  // the report's recent Fw.d fields
};

}  // namespace cellan
