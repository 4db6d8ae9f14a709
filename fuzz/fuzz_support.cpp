#include "fuzz_support.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace cellan::fuzz {
namespace {

struct Scratch {
  std::string path;
  Scratch() {
    std::error_code ignored;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", ignored) ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string pattern = (base / "cellan-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) broken("cannot make a scratch directory", pattern);
    path = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

const std::string& scratchDirectory() {
  static const Scratch scratch;
  return scratch.path;
}

void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) broken("cannot write a scratch file", path);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) broken("cannot write a scratch file", path);
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

void writeFile(const std::string& path, const std::string& bytes) {
  writeFile(path, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

FileEnds fileEnds(const std::string& path, std::size_t headBytes, std::size_t tailBytes) {
  FileEnds ends;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ends;
  struct stat st {};
  if (::fstat(fd, &st) != 0) broken("cannot stat a scratch file", path);
  ends.exists = true;
  ends.size = static_cast<std::size_t>(st.st_size);
  auto readAt = [&](std::size_t offset, std::size_t count) {
    std::string bytes(count, '\0');
    if (::pread(fd, bytes.data(), count, static_cast<off_t>(offset)) != static_cast<ssize_t>(count))
      broken("cannot read a scratch file", path);
    return bytes;
  };
  ends.head = readAt(0, std::min(headBytes, ends.size));
  const std::size_t tail = std::min(tailBytes, ends.size);
  ends.tail = readAt(ends.size - tail, tail);
  ::close(fd);
  return ends;
}

}  // namespace cellan::fuzz
