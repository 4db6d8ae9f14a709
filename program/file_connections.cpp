#include "file_connections.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "cellan/failure.hpp"

namespace cellan {
namespace {

class DeckDescriptor final : public DeckSource {
 public:
  DeckDescriptor(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~DeckDescriptor() override { ::close(fd_); }
  DeckDescriptor(const DeckDescriptor&) = delete;
  DeckDescriptor& operator=(const DeckDescriptor&) = delete;

  int descriptor() const { return fd_; }

  std::size_t read(char* into, std::size_t room) override {
    ssize_t n;
    do {
      n = ::read(fd_, into, room);
    } while (n < 0 && errno == EINTR);
    if (n < 0) failFile(FileOperation::Read, name_, std::strerror(errno));
    return static_cast<std::size_t>(n);
  }

 private:
  int fd_;
  std::string name_;
};

class ReportDescriptor final : public ReportSink {
 public:
  ReportDescriptor(int fd, std::string name, bool regularFile, int writeRefusal)
      : fd_(fd), name_(std::move(name)), regularFile_(regularFile), writeRefusal_(writeRefusal) {}
  ~ReportDescriptor() override {
    if (fd_ >= 0) ::close(fd_);
  }
  ReportDescriptor(const ReportDescriptor&) = delete;
  ReportDescriptor& operator=(const ReportDescriptor&) = delete;

  const char* refusal() const override { return writeRefusal_ != 0 ? std::strerror(writeRefusal_) : nullptr; }

  std::size_t write(const char* bytes, std::size_t size) override {
    if (!emptied_) {
      // The old contents go only now that there is a record to replace them.
      // A file that is empty already, a new report's, is not emptied again:
      // on ext4 a file emptied by truncation, even one that held nothing, is
      // written out to the disk as it is closed (auto_da_alloc), and that
      // close took a tenth of the longest run.
      struct stat st {};
      const bool holdsBytes = ::fstat(fd_, &st) != 0 || st.st_size != 0;
      if (regularFile_ && holdsBytes && ::ftruncate(fd_, 0) != 0)
        failFile(FileOperation::Write, name_, std::strerror(errno));
      emptied_ = true;
    }
    for (;;) {
      const ssize_t n = ::write(fd_, bytes, size);
      if (n > 0) return static_cast<std::size_t>(n);
      if (n < 0 && errno == EINTR) continue;
      failFile(FileOperation::Write, name_, std::strerror(n < 0 ? errno : EIO));
    }
  }

  void close() override {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) failFile(FileOperation::Write, name_, std::strerror(errno));
  }

 private:
  int fd_;
  std::string name_;
  bool regularFile_;
  int writeRefusal_;  // why an existing file connected for reading only refuses writes
  bool emptied_ = false;
};

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

void connectDeckFile(DeckFile& deck, const std::string& name) {
  deck.connect(name, nullptr);
  // The system would see only the part before a zero byte: another file.
  if (name.find('\0') != std::string::npos) failFile(FileOperation::Open, name, "a file name cannot hold a zero byte");
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) failFile(FileOperation::Open, name, std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    failFile(FileOperation::Open, name, S_ISDIR(st.st_mode) ? "is a directory, not a deck file" : std::strerror(errno));
  }
  // Opened without blocking so that a FIFO does not hang the open; reads block again.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  deck.connect(name, std::make_unique<DeckDescriptor>(fd, name));
}

void connectReportFile(ReportFile& report, const std::string& name, const DeckFile& deck) {
  report.connect(name, nullptr);
  // The system would see only the part before a zero byte: another file.
  if (name.find('\0') != std::string::npos) failFile(FileOperation::Open, name, "a file name cannot hold a zero byte");
  const auto* deckFile = dynamic_cast<const DeckDescriptor*>(deck.source());
  struct stat deckStat {};
  const bool haveDeck = deckFile != nullptr && ::fstat(deckFile->descriptor(), &deckStat) == 0;
  struct stat existing {};
  if (haveDeck && ::stat(name.c_str(), &existing) == 0 && sameFile(existing, deckStat))
    failFile(FileOperation::Open, name, "this is the input deck itself; name another file for the report");
  // No O_TRUNC: an old report stays as it is until the first record is written.
  int writeRefusal = 0;
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == ETXTBSY)) {
    // An existing file that may be read but not written is connected all
    // the same; its first record is the failure, and the file stays as it is.
    writeRefusal = errno;
    fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) failFile(FileOperation::Open, name, std::strerror(writeRefusal));
  }
  if (fd < 0) failFile(FileOperation::Open, name, std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    failFile(FileOperation::Open, name, std::strerror(e));
  }
  if (haveDeck && sameFile(st, deckStat)) {
    ::close(fd);
    failFile(FileOperation::Open, name, "this is the input deck itself; name another file for the report");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  report.connect(name, std::make_unique<ReportDescriptor>(fd, name, S_ISREG(st.st_mode), writeRefusal));
}

}  // namespace cellan
