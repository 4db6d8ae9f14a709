// The summary file is written whole or not at all: the text goes to a
// temporary file beside it, which then replaces it in one rename.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "cellan/failure.hpp"
#include "program/program.hpp"

namespace cellan {
namespace {

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return !b.empty() && ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

void writeSummaryFile(const std::string& path, std::string_view text, const std::string& deck,
                      const std::string& report) {
  if (path.empty() || path.find('\0') != std::string::npos)
    failFile(FileOperation::Write, path, "not a file name");
  if (sameFile(path, deck) || sameFile(path, report))
    failFile(FileOperation::Write, path, "the summary file cannot be the deck or the report");
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) failFile(FileOperation::Write, path, std::strerror(errno));
  const char* at = text.data();
  size_t left = text.size();
  int error = 0;
  while (left > 0) {
    const ssize_t n = ::write(fd, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : ENOSPC;
      break;
    }
    at += n;
    left -= static_cast<size_t>(n);
  }
  // mkstemp makes the file for its owner alone; a summary is read like the report.
  if (!error) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd, 0666 & ~mask) != 0) error = errno;
  }
  if (::close(fd) != 0 && !error) error = errno;
  if (!error && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error) {
    ::unlink(temporary.c_str());
    failFile(FileOperation::Write, path, std::strerror(error));
  }
}

}  // namespace cellan
