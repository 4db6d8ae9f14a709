// The two file connections of a run: the deck, read one line at a time, and
// the report, written one record at a time.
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

class DeckFile {
 public:
  DeckFile() = default;
  DeckFile(const DeckFile&) = delete;
  DeckFile& operator=(const DeckFile&) = delete;
  ~DeckFile();

  // Opens an existing file for reading; a failure is an OPEN failure.
  void open(const std::string& name);
  bool isOpen() const { return fd_ >= 0; }
  const std::string& name() const { return name_; }
  int descriptor() const { return fd_; }
  void close();

  // Reads the next line under `format`. `content` says what the line holds,
  // for the diagnostic when the deck ends before it or a field is bad.
  void readRecord(const RecordFormat& format, std::initializer_list<InputItem> items, std::string_view content);

  int linesRead() const { return lineNumber_; }
  // The text of every line read so far (its first 4096 columns), line 1 first.
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  bool nextLine(std::string& line);
  bool fill();

  int fd_ = -1;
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
  ReportFile() = default;
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;
  ~ReportFile();

  // Opens or creates the file without changing it; `deck` is refused as a
  // report. The old contents go when the first record is written.
  void open(const std::string& name, const DeckFile& deck);
  bool isOpen() const { return fd_ >= 0; }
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

  int fd_ = -1;
  bool regularFile_ = false;
  bool emptied_ = false;
  int writeRefusal_ = 0;  // why an existing file connected for reading only refuses writes
  std::string name_;
  // Records not yet written to the file: buffered_ bytes of capacity_.
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  // capacity_, or 0 once the file refuses writes: the one bound a write
  // with room under it needs to check.
  std::size_t writable_ = 0;
  std::size_t buffered_ = 0;
  FieldMemo memo_;  // the report's recent Fw.d fields
};

}  // namespace cellan
