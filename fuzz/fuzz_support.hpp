// Shared by the fuzz targets: a scratch directory in memory where one input
// becomes a deck file, and a check that aborts loudly so libFuzzer keeps
// the input that broke it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// One JSON value (RFC 8259), as a strict parser reads it.
struct JsonValue {
  enum class Kind { Null, Boolean, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  // A number's text as written, or a string's bytes: an escape \u0000 to
  // \u00ff is that byte (the summary writes a deck byte outside printable
  // ASCII so, as Latin-1), a larger code point its UTF-8 bytes.
  std::string text;
  std::vector<JsonValue> items;  // an array's elements, an object's member values
  std::vector<std::string> keys;  // an object's member names, in order, each once

  // The member of that name, or null when there is none or this is no object.
  const JsonValue* member(std::string_view name) const;
};

// The one value of a whole JSON text, with nothing but blanks (space, tab,
// CR, LF) around it; none for anything else: a trailing comma, a bare
// control character or invalid UTF-8 in a string, a number outside the
// grammar (a leading zero, "inf", "nan"), a member name given twice, or
// nesting deeper than 64. `error` then says what and where. Values nested
// deeper than `keptDepth` (the whole text's value is at depth 0) are read
// and judged but not kept: the arrays and objects at that depth come back
// empty, which keeps a summary of many megabytes cheap to judge.
std::optional<JsonValue> parseJson(std::string_view text, std::string& error, int keptDepth = 64);

[[noreturn]] inline void broken(const char* what, const std::string& detail) {
  std::fprintf(stderr, "\ncellan fuzz: %s\n%s\n", what, detail.c_str());
  std::abort();
}

#define CELLAN_FUZZ_CHECK(condition, detail) \
  do {                                       \
    if (!(condition)) ::cellan::fuzz::broken("check failed: " #condition, (detail)); \
  } while (0)

}  // namespace cellan::fuzz
