#include <algorithm>
#include <cstring>

#include "cellan/failure.hpp"
#include "cellan/files.hpp"
#include "record_writer.hpp"

namespace cellan {
namespace {
// The report goes to the file in pieces of about this size: a few writes
// for the longest report, and few pages of buffer, each of which costs the
// process a page fault when it is first written (measured on the worst-case
// run, 64 KiB against 16 KiB: 13 faults more and 5% more wall time).
constexpr size_t kBufferSize = 1 << 14;
}

ReportFile::ReportFile() : memo_(std::make_unique<FieldMemo>()) {}
ReportFile::~ReportFile() = default;

void ReportFile::connect(const std::string& name, std::unique_ptr<ReportSink> sink) {
  name_ = name;
  sink_ = std::move(sink);
  // A sink that refuses every write takes the general path, which fails.
  if (sink_ != nullptr && sink_->refusal() != nullptr) writable_ = 0;
}

// writeRecord is defined beside the record interpreter (format_output.cpp).
// Every write but the usual ones, which have room and a file that takes
// them, comes here first.
void ReportFile::makeRoom(size_t room) {
  if (sink_ != nullptr)
    if (const char* refusal = sink_->refusal()) failFile(FileOperation::Write, name_, refusal);
  if (capacity_ - buffered_ >= room) return;
  flush();  // leaves the records when no file is connected
  if (capacity_ - buffered_ < room) {
    // Not zeroed: only the bytes the records fill are ever read.
    const size_t capacity = std::max({buffered_ + room, 2 * capacity_, kBufferSize});
    std::unique_ptr<char[]> larger(new char[capacity]);
    if (buffered_ > 0) std::memcpy(larger.get(), buffer_.get(), buffered_);
    buffer_ = std::move(larger);
    capacity_ = capacity;
  }
  writable_ = capacity_;
}

void ReportFile::flush() {
  if (sink_ == nullptr || buffered_ == 0) return;
  std::size_t done = 0;
  try {
    while (done < buffered_) done += sink_->write(buffer_.get() + done, buffered_ - done);
  } catch (const FileFailure&) {
    // What was not written stays buffered, for the close after the failure.
    std::memmove(buffer_.get(), buffer_.get() + done, buffered_ - done);
    buffered_ -= done;
    throw;
  }
  buffered_ = 0;
}

void ReportFile::close() {
  if (sink_ == nullptr) return;
  try {
    flush();
  } catch (...) {
    buffered_ = 0;
    sink_.reset();
    throw;
  }
  const std::unique_ptr<ReportSink> sink = std::move(sink_);
  sink->close();
}

}  // namespace cellan
