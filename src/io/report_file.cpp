#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cellan/failure.hpp"
#include "cellan/files.hpp"

namespace cellan {
namespace {
// The report goes to the file in pieces of about this size: a few writes
// for the longest report, and few pages of buffer, each of which costs the
// process a page fault when it is first written (measured on the worst-case
// run, 64 KiB against 16 KiB: 13 faults more and 5% more wall time).
constexpr size_t kBufferSize = 1 << 14;
}

ReportFile::~ReportFile() {
  if (fd_ >= 0) ::close(fd_);
}

void ReportFile::open(const std::string& name, const DeckFile& deck) {
  name_ = name;
  // The system would see only the part before a zero byte: another file.
  if (name.find('\0') != std::string::npos) failFile(FileOperation::Open, name, "a file name cannot hold a zero byte");
  struct stat deckStat {};
  const bool haveDeck = deck.isOpen() && ::fstat(deck.descriptor(), &deckStat) == 0;
  struct stat existing {};
  if (haveDeck && ::stat(name.c_str(), &existing) == 0 && existing.st_dev == deckStat.st_dev &&
      existing.st_ino == deckStat.st_ino)
    failFile(FileOperation::Open, name, "this is the input deck itself; name another file for the report");
  // No O_TRUNC: an old report stays as it is until the first record is written.
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == ETXTBSY)) {
    // An existing file that may be read but not written is connected all
    // the same; its first record is the failure, and the file stays as it is.
    const int refusal = errno;
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) failFile(FileOperation::Open, name, std::strerror(refusal));
    writeRefusal_ = refusal;
    writable_ = 0;
  }
  if (fd < 0) failFile(FileOperation::Open, name, std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    failFile(FileOperation::Open, name, std::strerror(e));
  }
  if (haveDeck && st.st_dev == deckStat.st_dev && st.st_ino == deckStat.st_ino) {
    ::close(fd);
    failFile(FileOperation::Open, name, "this is the input deck itself; name another file for the report");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  regularFile_ = S_ISREG(st.st_mode);
  fd_ = fd;
}

// writeRecord is defined beside the record interpreter (format_output.cpp).
// Every write but the usual ones, which have room and a file that takes
// them, comes here first.
void ReportFile::makeRoom(size_t room) {
  if (writeRefusal_ != 0) failFile(FileOperation::Write, name_, std::strerror(writeRefusal_));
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
  if (fd_ < 0 || buffered_ == 0) return;
  if (!emptied_) {
    // The old contents go only now that there is a record to replace them.
    // A file that is empty already, a new report's, is not emptied again: on
    // ext4 a file emptied by truncation, even one that held nothing, is
    // written out to the disk as it is closed (auto_da_alloc), and that
    // close took a tenth of the longest run.
    struct stat st {};
    const bool holdsBytes = ::fstat(fd_, &st) != 0 || st.st_size != 0;
    if (regularFile_ && holdsBytes && ::ftruncate(fd_, 0) != 0)
      failFile(FileOperation::Write, name_, std::strerror(errno));
    emptied_ = true;
  }
  size_t done = 0;
  while (done < buffered_) {
    const ssize_t n = ::write(fd_, buffer_.get() + done, buffered_ - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int e = n < 0 ? errno : EIO;
      std::memmove(buffer_.get(), buffer_.get() + done, buffered_ - done);
      buffered_ -= done;
      failFile(FileOperation::Write, name_, std::strerror(e));
    }
    done += static_cast<size_t>(n);
  }
  buffered_ = 0;
}

void ReportFile::close() {
  if (fd_ < 0) return;
  try {
    flush();
  } catch (...) {
    buffered_ = 0;
    ::close(fd_);
    fd_ = -1;
    throw;
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) failFile(FileOperation::Write, name_, std::strerror(errno));
}

}  // namespace cellan
