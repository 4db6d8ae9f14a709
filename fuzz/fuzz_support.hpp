// Shared by the fuzz targets: a scratch directory in memory where one input
// becomes a deck file, and a check that aborts loudly so libFuzzer keeps
// the input that broke it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace cellan::fuzz {

// A private directory under /dev/shm (or the temporary directory when
// /dev/shm is missing), made once per process and removed at exit.
const std::string& scratchDirectory();

// Replaces `path` with exactly these bytes.
void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size);
void writeFile(const std::string& path, const std::string& bytes);

// The size of a file and its first and last bytes: enough to tell an old
// report from a new one and a whole last record from a cut one, without
// reading back a report of many megabytes at every run.
struct FileEnds {
  bool exists = false;
  std::size_t size = 0;
  std::string head, tail;
};
FileEnds fileEnds(const std::string& path, std::size_t headBytes, std::size_t tailBytes);

[[noreturn]] inline void broken(const char* what, const std::string& detail) {
  std::fprintf(stderr, "\ncellan fuzz: %s\n%s\n", what, detail.c_str());
  std::abort();
}

#define CELLAN_FUZZ_CHECK(condition, detail) \
  do {                                       \
    if (!(condition)) ::cellan::fuzz::broken("check failed: " #condition, (detail)); \
  } while (0)

}  // namespace cellan::fuzz
