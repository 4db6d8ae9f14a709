/*
 * Gives the fuzz targets a strict JSON reader and scratch files to work on. parseJson runs a
 * one-pass parser over the text and turns its internal exception into an empty result with an
 * error message; the caller chooses how many levels of the tree are stored, while the whole text
 * is still checked. The file helpers write a complete input and read back the two ends of a file
 * with its size. The scratch directory is made on first use and shared by the whole process.
 * Failures of the file system go to broken, apart from a file that fileEnds cannot open, which is
 * reported as not existing.
 */
#include "fuzz_support.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace cellan::fuzz {
namespace {

// Owns the directory: the constructor makes it and the destructor removes it with everything
// inside.
struct Scratch {
  std::string path;
  Scratch() {
    std::error_code ignored;
    // Prefers /dev/shm, which is held in memory on Linux, so rewriting a file for each input need
    // not touch a disk. The error_code overload makes a failed lookup count as "not a directory"
    // instead of throwing.
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", ignored) ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string pattern = (base / "cellan-fuzz-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so the path may be taken from pattern only
    // after this call.
    if (!::mkdtemp(pattern.data())) broken("cannot make a scratch directory", pattern);
    path = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::filesystem::remove_all(path, ignored);
  }
};

// A recursive-descent reader of the grammar of RFC 8259, section 2 to 8,
// that refuses everything the grammar does not allow.
class JsonParser {
 public:
  // Keeps only a view of the text, which must outlive the parser. Containers at a depth below
  // keptDepth store their contents, the root being depth 0.
  JsonParser(std::string_view text, int keptDepth) : text_(text), keptDepth_(keptDepth) {}

  JsonValue document() {
    blanks();
    JsonValue v = value(0);
    blanks();
    // Catches what a finished value leaves behind: "01" reads as the number 0 and is refused here
    // because of the 1.
    if (at_ != text_.size()) fail("text after the value");
    return v;
  }

  struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

 private:
  // Bounds the recursion of value(), so deeply nested input cannot exhaust the stack. The root has
  // depth 0, so 65 nested empty arrays pass and a 66th is refused.
  static constexpr int kDeepest = 64;

  [[noreturn]] void fail(const std::string& why) const {
    throw Refused(why + " at byte " + std::to_string(at_));
  }
  bool more() const { return at_ < text_.size(); }
  // Gives a zero byte at the end of the text, which matches no token; value() then falls through
  // to number(), which refuses it.
  char peek() const { return more() ? text_[at_] : '\0'; }
  void expect(char c) {
    if (peek() != c || !more()) fail(std::string("'") + c + "' expected");
    ++at_;
  }
  void blanks() {
    while (more() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++at_;
  }
  void literal(std::string_view word) {
    // substr shortens itself at the end of the text, so a cut-off word such as "tru" compares
    // unequal rather than reading too far.
    if (text_.substr(at_, word.size()) != word) fail("unknown literal");
    at_ += word.size();
  }

  // Expects blanks to be skipped already and leaves at_ just behind the value. Containers recurse
  // with depth + 1 and are checked in full even when their contents are not stored.
  JsonValue value(int depth) {
    if (depth > kDeepest) fail("nesting too deep");
    JsonValue v;
    switch (peek()) {
      case '{':
        v.kind = JsonValue::Kind::Object;
        ++at_;
        blanks();
        if (peek() == '}') {
          ++at_;
          return v;
        }
        // The closing brace is accepted only before the first member or after a complete one, so
        // {"a":1,} fails at the name check.
        for (std::vector<std::string> names;;) {
          blanks();
          if (peek() != '"') fail("member name expected");
          std::string key = string();
          if (std::find(names.begin(), names.end(), key) != names.end()) fail("member \"" + key + "\" given twice");
          blanks();
          expect(':');
          blanks();
          names.push_back(std::move(key));
          JsonValue item = value(depth + 1);
          // With keptDepth_ 1, {"a":{"b":1}} keeps the member a, but the inner object comes back
          // with no keys or items.
          if (depth < keptDepth_) v.items.push_back(std::move(item));
          blanks();
          if (peek() == '}') {
            ++at_;
            // Stored under the same condition as the items, so keys[i] always belongs to items[i].
            if (depth < keptDepth_) v.keys = std::move(names);
            return v;
          }
          expect(',');
        }
      case '[':
        v.kind = JsonValue::Kind::Array;
        ++at_;
        blanks();
        if (peek() == ']') {
          ++at_;
          return v;
        }
        for (;;) {
          blanks();
          // After a comma a value is required: in [1,] the bracket reaches number() and is
          // refused.
          JsonValue item = value(depth + 1);
          if (depth < keptDepth_) v.items.push_back(std::move(item));
          blanks();
          if (peek() == ']') {
            ++at_;
            return v;
          }
          expect(',');
        }
      case '"':
        v.kind = JsonValue::Kind::String;
        v.text = string();
        return v;
      case 't':
        literal("true");
        v.kind = JsonValue::Kind::Boolean;
        v.boolean = true;
        return v;
      case 'f':
        literal("false");
        v.kind = JsonValue::Kind::Boolean;
        return v;
      case 'n':
        literal("null");
        return v;
      default:
        v.kind = JsonValue::Kind::Number;
        // Numbers stay as they were spelled; nothing is converted, so no digits are lost and no
        // range applies.
        v.text = number();
        return v;
    }
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }

  // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
  std::string number() {
    const size_t start = at_;
    if (peek() == '-') ++at_;
    if (peek() == '0') {
      ++at_;
    } else if (digit(peek()) && more()) {
      while (more() && digit(peek())) ++at_;
    } else {
      fail("value expected");
    }
    if (peek() == '.') {
      ++at_;
      if (!more() || !digit(peek())) fail("digit expected after the decimal point");
      while (more() && digit(peek())) ++at_;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++at_;
      if (peek() == '+' || peek() == '-') ++at_;
      if (!more() || !digit(peek())) fail("digit expected in the exponent");
      while (more() && digit(peek())) ++at_;
    }
    return std::string(text_.substr(start, at_ - start));
  }

  unsigned hex4() {
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
      if (!more()) fail("four hexadecimal digits expected");
      const char c = text_[at_++];
      code <<= 4;
      if (digit(c))
        code |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        code |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        code |= static_cast<unsigned>(c - 'A' + 10);
      else
        fail("four hexadecimal digits expected");
    }
    return code;
  }

  // Writes the code point in one to four bytes, six bits in each byte after the first; 0x20ac
  // becomes e2 82 ac.
  static void appendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xc0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xe0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
      out += static_cast<char>(0xf0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (code & 0x3f));
    }
  }

  // One UTF-8 sequence of raw text, as RFC 3629 allows it (no overlong
  // forms, no surrogates, nothing above U+10FFFF).
  void rawUtf8(std::string& out) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text_[i]); };
    const unsigned char lead = byte(at_);
    size_t length = 0;
    // The range of the second byte depends on the lead byte. For example, e0 80 80 is an overlong
    // form and is refused because 80 lies below a0; later bytes always use 80 to bf.
    unsigned low = 0x80, high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
      length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      length = 3;
      if (lead == 0xe0) low = 0xa0;
      if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      length = 4;
      if (lead == 0xf0) low = 0x90;
      if (lead == 0xf4) high = 0x8f;
    } else {
      fail("invalid UTF-8 in a string");
    }
    // Must come before the loop, which reads the following bytes without a bounds check of its
    // own.
    if (at_ + length > text_.size()) fail("invalid UTF-8 in a string");
    for (size_t i = 1; i < length; ++i) {
      const unsigned c = byte(at_ + i);
      if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xbf)) fail("invalid UTF-8 in a string");
    }
    out.append(text_.substr(at_, length));
    at_ += length;
  }

  std::string string() {
    expect('"');
    std::string out;
    for (;;) {
      if (!more()) fail("unterminated string");
      // Unsigned, so that bytes from 0x80 up compare as large values and not as negative ones
      // below 0x20.
      const unsigned char c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        ++at_;
        return out;
      }
      if (c < 0x20) fail("a control character inside a string");
      if (c >= 0x80) {
        rawUtf8(out);
        continue;
      }
      ++at_;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (!more()) fail("unterminated escape");
      const char e = text_[at_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned code = hex4();
          if (code >= 0xdc00 && code <= 0xdfff) fail("a lone low surrogate");
          if (code >= 0xd800 && code <= 0xdbff) {
            if (text_.substr(at_, 2) != "\\u") fail("a high surrogate without its low one");
            at_ += 2;
            const unsigned low = hex4();
            if (low < 0xdc00 || low > 0xdfff) fail("a high surrogate without its low one");
            code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
          }
          if (code <= 0xff)
            out += static_cast<char>(code);
          else
            appendUtf8(out, code);
          break;
        }
        default:
          fail("unknown escape");
      }
    }
  }

  std::string_view text_;
  int keptDepth_;
  size_t at_ = 0;
};

}  // namespace

// Returns null for a value that is not an object, for an absent name, and for an object below the
// kept depth. The pointer leads into items, so it holds only while this value lives unchanged.
const JsonValue* JsonValue::member(std::string_view name) const {
  if (kind != Kind::Object) return nullptr;
  for (size_t i = 0; i < keys.size(); ++i)
    if (keys[i] == name) return &items[i];
  return nullptr;
}

// Sets error only when the text is refused; after a success it keeps whatever the caller had in
// it.
std::optional<JsonValue> parseJson(std::string_view text, std::string& error, int keptDepth) {
  try {
    return JsonParser(text, keptDepth).document();
  } catch (const JsonParser::Refused& refused) {
    error = refused.what();
    return std::nullopt;
  }
}

const std::string& scratchDirectory() {
  // Made at the first call and destroyed at normal process exit; a process that aborts leaves its
  // directory behind.
  static const Scratch scratch;
  return scratch.path;
}

void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  // O_TRUNC matters because targets reuse a path: a shorter input must not keep the end of a
  // longer one before it.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) broken("cannot write a scratch file", path);
  std::size_t done = 0;
  while (done < size) {
    // write may take fewer bytes than asked, so the loop goes on from done until all are written.
    // Empty input skips the loop and leaves an empty file.
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) broken("cannot write a scratch file", path);
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

void writeFile(const std::string& path, const std::string& bytes) {
  writeFile(path, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Reads only the two ends, so a large file is never loaded whole. The ends overlap in a short
// file: with 10 bytes and limits of 8 and 8, head is bytes 0 to 7 and tail is bytes 2 to 9.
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
    // The counts were cut to the size from fstat, so a short read means the file changed or
    // failed, and is not accepted.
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
