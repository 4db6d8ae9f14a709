// The JSON summary of a run. Reals are the stored floats, written as the
// shortest decimal text that reads back as the same float, so a script
// gets every value exactly, not the report's rounded digits.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "cellan/bit_cast.hpp"
#include "cellan/deck_layout.hpp"
#include "cellan/failure.hpp"
#include "cellan/shortest_chars.hpp"
#include "cellan/summary.hpp"
#include "float_texts.hpp"

namespace cellan {
namespace {

// Version 2: the layout documented in the README ("The JSON summary");
// version 1 had no `symmetrisedCell` and no `candidates` in `lattice`, and
// its `bravaisType` came from the rotations that keep the cell within the
// errors rather than from the symmetrised cell.
constexpr int kSchemaVersion = 2;

// A JSON text built member by member, written straight into one buffer
// with copies of sizes known when compiled. Pretty: a member or element a
// line, two blanks an indentation level, a blank after each colon and
// comma, a line end after the text. Compact: the same bytes without those
// blanks and line ends, as the batch writes a summary on one line. The
// summary of a range-2 run whose every matrix matches holds some 58,000
// matrices, 23 MB: appended piece by piece, with a temporary string for
// every number, it took 100 ms, twice the whole run without the summary;
// written so, 8 ms (cellan_summary_bench, BM_SummaryJsonEveryMatrixMatches,
// 2026-12-26).
// The bits of the values that a block of repeated members stands for.
using SameKey = std::array<std::uint32_t, 3>;

// The pieces of a record of Json::records() that are known when compiled:
// its text between its values, as the second record and those after it
// have it (a comma first), for a record at a given depth of the summary.
struct FixedPieces {
  struct Piece {
    char text[64];  // a piece and zeros, copied in blocks of 16 bytes
    std::size_t size;
  };
  static constexpr std::size_t kMost = 16;
  Piece pieces[kMost]{};
  std::size_t count = 0;
  bool hasSame = false;
  std::size_t sameFirst = 0, sameLast = 0;
  // The most bytes the text of the same() block takes: its pieces and the
  // longest texts of its values.
  std::size_t sameMost = 0;
};

// Writes the pieces of a record into FixedPieces when compiled, from the
// same record writer as the summary's text, with the separators of Json
// below: it is handed a record of zeros, whose values it leaves out.
template <JsonLayout Layout>
class FixedRecord {
  static constexpr bool kPretty = Layout == JsonLayout::Pretty;

 public:
  // `depth`: that of the list the record is an element of.
  constexpr explicit FixedRecord(int depth) : depth_(depth) {}
  template <std::size_t N>
  constexpr FixedRecord& key(const char (&name)[N]) {
    separate();
    put("\"");
    put(std::string_view(name, N - 1));
    put(kPretty ? "\": " : "\":");
    return *this;
  }
  constexpr FixedRecord& item() {
    separate();
    return *this;
  }
  constexpr void begin(char bracket) {
    put(std::string_view(&bracket, 1));
    first_ = true;
    ++depth_;
  }
  constexpr void end(char bracket) {
    --depth_;
    if (!first_) newline();
    put(std::string_view(&bracket, 1));
    first_ = false;
  }
  // The longest texts: "-9223372036854775808", "-1.17549435e-38",
  // "-2.2250738585072014e-308".
  constexpr void integer(long long) { value(20); }
  template <typename Real>
  constexpr void real(Real) {
    value(sizeof(Real) == sizeof(float) ? 15 : 24);
  }
  template <typename Row>
  constexpr void row(const Row&) {
    value(0);  // not in a same() block
  }
  template <typename Write>
  constexpr void same(const SameKey&, const Write& write) {
    fixed_.hasSame = true;
    fixed_.sameFirst = fixed_.count;
    inSame_ = true;
    write(*this);
    inSame_ = false;
    fixed_.sameLast = fixed_.count;
  }
  constexpr FixedPieces finish() {
    value(0);
    return fixed_;
  }

 private:
  constexpr void put(std::string_view text) {
    FixedPieces::Piece& piece = fixed_.pieces[fixed_.count];
    for (const char c : text) piece.text[piece.size++] = c;
  }
  constexpr void value(std::size_t most) {
    if (inSame_) fixed_.sameMost += fixed_.pieces[fixed_.count].size + most;
    ++fixed_.count;
  }
  constexpr void separate() {
    if (!first_) put(",");
    first_ = false;
    newline();
  }
  constexpr void newline() {
    if (kPretty) {
      put("\n");
      for (int i = 0; i < depth_; ++i) put("  ");
    }
  }
  FixedPieces fixed_{};
  int depth_;
  bool first_ = false;  // a record after the first
  bool inSame_ = false;
};

template <JsonLayout Layout>
class Json {
  static constexpr bool kPretty = Layout == JsonLayout::Pretty;

 public:
  // `expected`: about the bytes the text will take (it grows past them).
  explicit Json(std::size_t expected) { text_.reserve(expected); }

  std::string take() {
    if constexpr (kPretty) put('\n');
    text_.resize(size_);
    return std::move(text_);
  }

  void begin(char bracket) {
    put(bracket);
    first_ = true;
    if (++depth_ > kDeepest) throw std::logic_error("the JSON summary nests more than 15 levels deep");
  }
  void end(char bracket) {
    --depth_;
    char* p = room(kSeparatorRoom);
    if (!first_) p = newline(p);
    *p++ = bracket;
    done(p);
    first_ = false;
  }
  // A member name: one of the program's own, plain ASCII. Most are
  // literals, copied as blocks of a size known when compiled.
  template <std::size_t N>
  Json& key(const char (&name)[N]) {
    char* p = separate(room(kSeparatorRoom + N + 3));
    *p++ = '"';
    std::memcpy(p, name, N - 1);
    p += N - 1;
    done(copy(p, kColon));
    return *this;
  }
  Json& key(std::string_view name) {
    char* p = separate(room(kSeparatorRoom + name.size() + 4));
    *p++ = '"';
    p = copy(p, name);
    p = copy(p, kColon);
    done(p);
    return *this;
  }
  // An array element.
  Json& item() {
    done(separate(room(kSeparatorRoom)));
    return *this;
  }

  void string(std::string_view text) {
    // At most six bytes a character (\u00XX) and the quotes.
    char* p = room(6 * text.size() + 2);
    *p++ = '"';
    const char* s = text.data();
    const char* const end = s + text.size();
    while (s != end) {
      // Most of a deck line or a note is blocks of 16 bytes that need no
      // escape, each copied as it is.
      if (end - s >= 16 && plain16(s)) {
        std::memcpy(p, s, 16);
        p += 16;
        s += 16;
      } else if (text.size() < 16 && text.size() >= 8 && s == text.data() && plain(s, 1) && plain(end - 8, 1)) {
        // A text of 8 to 15 bytes (most of the deck's field names) that
        // needs no escape: its first and its last 8 bytes, which overlap.
        std::memcpy(p, s, 8);
        std::memcpy(p + text.size() - 8, end - 8, 8);
        p += text.size();
        s = end;
      } else if (end - s < 16 && text.size() >= 16 && plain16(end - 16)) {
        // The last bytes of a text of 16 or more, as the block of its last
        // 16, which starts before `s`: those of its bytes before `s` need
        // no escape either, so they were written as they are and end at
        // `p`, and are written again as the same bytes.
        const std::size_t rest = static_cast<std::size_t>(end - s);
        std::memcpy(p - (16 - rest), end - 16, 16);
        p += rest;
        s = end;
      } else {
        p = character(p, static_cast<unsigned char>(*s++));
      }
    }
    *p++ = '"';
    done(p);
  }
  void real(float x) { done(number(room(kNumberRoom), x)); }
  void real(double x) { done(number(room(kNumberRoom), x)); }
  void integer(long long x) { done(decimal(room(kNumberRoom), x)); }
  void boolean(bool x) { done(copy(room(5), x ? "true" : "false")); }
  void null() { done(copy(room(4), "null")); }
  // A row of numbers on one line.
  template <typename Row>
  void row(const Row& values) {
    done(rowText(room(rowRoom(values)), values));
  }

  // The records of a list that all have one shape: `write(w, i)` writes
  // record i through `w` (item, begin, key, the value members, end),
  // members and elements that do not depend on the record's values, so
  // that the text between the values of every record after the first is
  // the same bytes. The first two records are written member by member,
  // the second one keeping those bytes as pieces; each one after them is
  // its pieces copied, with its values between them. Of the `count` items
  // only those for which `kept(i)` holds have a record.
  // `Fixed::pieces<Layout>()`: the pieces such a record has where it is
  // written, known when compiled. They are copied as blocks of sizes known
  // when compiled, without the reads and checks of a recorded piece, and
  // only where they are the very bytes the second record left as its
  // pieces, so the text is the same as without them. The 748 reflection
  // records of the worst-case deck's compact summary took 122,000
  // instructions with recorded pieces and 72,000 so (callgrind,
  // 2026-12-26).
  template <typename Fixed, typename Kept, typename Write>
  void records(std::size_t count, const Kept& kept, const Write& write) {
    std::size_t i = 0;
    while (i < count && !kept(i)) ++i;
    if (i == count) return;
    write(*this, i);
    do ++i;
    while (i < count && !kept(i));
    if (i == count) return;
    Shape shape;
    Recorder recorder(*this, shape);
    write(recorder, i);
    recorder.finish();
    static constexpr FixedPieces kFixed = Fixed::template pieces<Layout>();
    if (shape.matches(kFixed)) {
      stampFixed<kFixed>(shape, i + 1, count, kept, write);
      return;
    }
    for (++i; i < count; ++i) {
      if (!kept(i)) continue;
      Stamp stamp(*this, shape);
      write(stamp, i);
      stamp.finish();
    }
  }
  // Within a record of records(): the members `write(w)` writes, whose
  // values `same` stands for (their bits). Where the record before had the
  // same, their text is that record's, copied.
  template <typename Write>
  void same(const SameKey&, const Write& write) {
    write(*this);
  }

 private:
  static constexpr std::string_view kColon = kPretty ? "\": " : "\":";
  static constexpr std::string_view kComma = kPretty ? ", " : ",";
  // The longest shortest text of a float or double ("-2.2250738585072014e-308").
  static constexpr std::size_t kNumberRoom = 32;
  static_assert(kNumberRoom >= FloatTexts::kRoom && kNumberRoom >= DoubleTexts::kRoom);
  // A line end and 2 * depth blanks fit in one copied block of 32 bytes.
  static constexpr int kDeepest = 15;

  // At least `n` free bytes at the end of the text, and where they start.
  char* room(std::size_t n) {
    if (text_.size() - size_ < n) [[unlikely]]
      grow(n);
    return text_.data() + size_;
  }
  // The text's bytes past size_ are writable once resize has made them
  // part of it. It is resized a step at a time within the capacity, so
  // that the zeros it writes are still in the cache when the text
  // overwrites them, and no page past the end of the text is touched.
  // The step is a quarter of the text so far, from 4 KB to 64 KB: steps of
  // 64 KB alone zeroed four times the 16 KB of a gallery deck's compact
  // summary, which then took 8% longer, and steps of 4 KB alone made the
  // 23 MB of BM_SummaryJsonEveryMatrixMatches 5% slower (2026-12-26).
  [[gnu::noinline]] void grow(std::size_t n) {
    static constexpr std::size_t kLeast = std::size_t{1} << 12, kMost = std::size_t{1} << 16;
    const std::size_t step = std::clamp(text_.size() / 4, kLeast, kMost);
    std::size_t size = std::max(text_.size() + step, size_ + n);
    if (size > text_.capacity()) size = std::max(size, 2 * text_.capacity());
    text_.resize(size);
  }
  void done(char* end) { size_ = static_cast<std::size_t>(end - text_.data()); }
  void put(char c) {
    char* p = room(1);
    *p = c;
    done(p + 1);
  }
  static char* copy(char* p, std::string_view s) {
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
  }

  // Whether none of the 16 bytes at `s` needs an escape in a JSON string:
  // each is printable ASCII, 0x20 to 0x7e, and neither a quote nor a
  // backslash. Tested eight bytes at a time, in the bits of a word:
  // b - 0x20 borrows into the top bit of a byte b < 0x20 that has no top
  // bit of its own, b + 1 sets it for b >= 0x7f (which carries out of the
  // byte only from 0xff, whose top bit is set already), and a byte equal
  // to c is a zero byte of the word xor c in each byte. A borrow or carry
  // into the next byte comes only from a byte that is found already, so
  // the test is exact for the word as a whole.
  static bool plain16(const char* s) { return plain(s, 2); }
  // The same for the `words` words of 8 bytes at `s`.
  static bool plain(const char* s, int words) {
    constexpr std::uint64_t kOnes = 0x0101010101010101, kTops = 0x8080808080808080;
    std::uint64_t found = 0;
    for (int i = 0; i < words; ++i) {
      std::uint64_t x;
      std::memcpy(&x, s + 8 * i, 8);
      const std::uint64_t quote = x ^ ('"' * kOnes), backslash = x ^ ('\\' * kOnes);
      found |= ((x - 0x20 * kOnes) & ~x) | (x + kOnes) | x | ((quote - kOnes) & ~quote) |
               ((backslash - kOnes) & ~backslash);
    }
    return (found & kTops) == 0;
  }
  // The character `c` of a JSON string, at `p`, which has 6 bytes.
  static char* character(char* p, unsigned char c) {
    if (c == '"' || c == '\\') {
      *p++ = '\\';
      *p++ = static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      // A deck byte outside printable ASCII, taken as Latin-1.
      static constexpr char kHex[] = "0123456789abcdef";
      p = copy(p, "\\u00");
      *p++ = kHex[c >> 4];
      *p++ = kHex[c & 15];
    } else {
      *p++ = static_cast<char>(c);
    }
    return p;
  }

  // The shortest text that reads back as `x` (a real), or its decimal
  // digits (an integer: a row of a rational matrix), at `p`, which has
  // kNumberRoom bytes.
  template <typename T>
  [[gnu::always_inline]] char* number(char* p, T x) {
    if constexpr (std::is_same_v<T, float>) {
      return floats_.write(p, x);
    } else if constexpr (std::is_same_v<T, double>) {
      return doubles_.write(p, x);
    } else {
      static_assert(std::is_integral_v<T>);
      return decimal(p, x);
    }
  }
  template <typename Row>
  static constexpr std::size_t rowRoom(const Row& values) {
    return values.size() * (kNumberRoom + 2) + 2;
  }
  template <typename Row>
  [[gnu::always_inline]] char* rowText(char* p, const Row& values) {
    if constexpr (std::is_same_v<Row, std::array<float, 3>>) {
      const int i = smallRow(values);
      if (i >= 0) [[likely]] {
        const SmallRowText& text = kSmallRows.texts[i];
        std::memcpy(p, text.bytes, 16);
        return p + text.size;
      }
    }
    return anyRowText(p, values);
  }
  template <typename Row>
  [[gnu::noinline]] char* anyRowText(char* p, const Row& values) {
    *p++ = '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i) p = copy(p, kComma);
      p = number(p, values[i]);
    }
    *p++ = ']';
    return p;
  }
  // A row of a matrix of reals whose entries are all integers from -2 to 2,
  // as most rows of a matched matrix of range 2 and of the primitive
  // matrices are: its text copied from a table of the 125 such rows, each
  // entry's text that of the float ("-2" to "2"; -0 is left to the
  // general writer, as its text is "-0"). Such an entry has no fraction
  // bits, and its sign and exponent bits are those of 0, 1, 2, -1 or -2;
  // kSmallEntries has their n + 2, and -1 for the other 507. The 120
  // matched matrices of the worst-case deck's compact summary took 62,000
  // instructions, their rows through the texts' cache, and 33,000 with
  // these rows and the pieces known when compiled (callgrind, 2026-12-26).
  [[gnu::always_inline]] static int smallRow(const std::array<float, 3>& values) {
    std::uint32_t bits[3];
    for (int e = 0; e < 3; ++e) bits[e] = cellan::bit_cast<std::uint32_t>(values[e]);
    if (((bits[0] | bits[1] | bits[2]) & 0x7fffff) != 0) return -1;
    const int n0 = kSmallEntries.codes[bits[0] >> 23], n1 = kSmallEntries.codes[bits[1] >> 23],
              n2 = kSmallEntries.codes[bits[2] >> 23];
    if ((n0 | n1 | n2) < 0) return -1;
    return 25 * n0 + 5 * n1 + n2;
  }
  static constexpr struct SmallEntries {
    constexpr SmallEntries() {
      for (auto& code : codes) code = -1;
      codes[0x000] = 2;  // 0
      codes[0x07f] = 3;  // 1
      codes[0x080] = 4;  // 2
      codes[0x17f] = 1;  // -1
      codes[0x180] = 0;  // -2
    }
    std::int8_t codes[512]{};
  } kSmallEntries{};
  struct SmallRowText {
    char bytes[16];
    std::size_t size;
  };
  static constexpr struct SmallRows {
    constexpr SmallRows() {
      for (int i = 0; i < 125; ++i) {
        SmallRowText& text = texts[i];
        text.bytes[text.size++] = '[';
        for (int e = 0, place = 25; e < 3; ++e, place /= 5) {
          if (e)
            for (const char c : kComma) text.bytes[text.size++] = c;
          const int n = i / place % 5 - 2;
          if (n < 0) text.bytes[text.size++] = '-';
          text.bytes[text.size++] = static_cast<char>('0' + (n < 0 ? -n : n));
        }
        text.bytes[text.size++] = ']';
      }
    }
    SmallRowText texts[125]{};
  } kSmallRows{};

  // The decimal digits of `x`, at `p`, which has kNumberRoom bytes. The
  // summary's integers are mostly small: Miller indices of either sign,
  // reflection numbers, counts, line numbers. Those from -99 to 999 are
  // copied from a table, without a branch on the sign or the number of
  // digits (a listing's indices change sign from one reflection to the
  // next, and a branch that guesses wrong costs more than the rest of the
  // number); the others are written out of line, so that the copy is
  // inlined where the records are stamped.
  [[gnu::always_inline]] static char* decimal(char* p, long long x) {
    if (x >= kSmallLeast && x <= kSmallMost) [[likely]] {
      const SmallText& text = kSmallTexts.texts[x - kSmallLeast];
      std::memcpy(p, text.bytes, sizeof text.bytes);
      return p + text.bytes[3];
    }
    return largeDecimal(p, x);
  }
  [[gnu::noinline]] static char* largeDecimal(char* p, long long x) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    unsigned long long u = static_cast<unsigned long long>(x);
    if (x < 0) {
      *p++ = '-';
      u = 0 - u;
    }
    if (u < 1000) {
      *p = static_cast<char>('0' + u / 100);
      std::memcpy(p + 1, kPairs + 2 * (u % 100), 2);
      return p + 3;
    }
    if (u < 10000) {
      std::memcpy(p, kPairs + 2 * (u / 100), 2);
      std::memcpy(p + 2, kPairs + 2 * (u % 100), 2);
      return p + 4;
    }
    return cellan::to_chars(p, p + kNumberRoom - 1, u).ptr;
  }
  // A text of at most three characters, and their count in the fourth
  // byte: copied as four bytes, of which the fourth is overwritten by what
  // follows or left past the end of the text (the number's room is
  // kNumberRoom).
  struct SmallText {
    char bytes[4];
  };
  static constexpr int kSmallLeast = -99, kSmallMost = 999;
  static constexpr struct SmallTexts {
    constexpr SmallTexts() {
      for (int x = kSmallLeast; x <= kSmallMost; ++x) {
        SmallText& text = texts[x - kSmallLeast];
        int size = 0;
        int u = x < 0 ? -x : x;
        if (x < 0) text.bytes[size++] = '-';
        if (u >= 100) text.bytes[size++] = static_cast<char>('0' + u / 100);
        if (u >= 10) text.bytes[size++] = static_cast<char>('0' + u / 10 % 10);
        text.bytes[size++] = static_cast<char>('0' + u % 10);
        text.bytes[3] = static_cast<char>(size);
      }
    }
    SmallText texts[kSmallMost - kSmallLeast + 1]{};
  } kSmallTexts{};

  // The comma before every member or element but the first, and the line
  // end and indentation, at `p`, which has kSeparatorRoom bytes.
  char* separate(char* p) {
    if (!first_) *p++ = ',';
    first_ = false;
    return newline(p);
  }
  // A line end and the indentation, copied as one block of 32 bytes of
  // which the first 2 * depth + 1 stay (the summary nests 6 levels deep);
  // nothing in the compact layout.
  char* newline(char* p) const {
    if constexpr (kPretty) {
      static constexpr char kIndented[33] = "\n                               ";
      static_assert(sizeof kIndented == 33 && kIndented[31] == ' ' && 2 * kDeepest + 1 < 32);
      std::memcpy(p, kIndented, 32);
      return p + (2 * depth_ + 1);
    } else {
      return p;
    }
  }
  static constexpr std::size_t kSeparatorRoom = 33;

  // The text of a record between its values: the piece before each value
  // and the one after the last, each kept in blocks of 16 bytes and copied
  // as whole blocks (the bytes past its end are overwritten by what
  // follows, and the record's room covers them). Most pieces of a compact
  // record are shorter than 16 bytes, and a block of 16 is one store where
  // one of 32 was two: the worst-case deck's compact summary took 3% less.
  class Shape {
   public:
    static constexpr std::size_t kBlock = 16;
    struct Piece {
      std::size_t at, size;
    };
    void add(const char* text, std::size_t size) {
      const std::size_t at = bytes_.size();
      bytes_.resize(at + std::max<std::size_t>(1, (size + kBlock - 1) / kBlock) * kBlock);
      std::memcpy(bytes_.data() + at, text, size);
      pieces_.push_back({at, size});
      room_ += bytes_.size() - at;
    }
    void addValueRoom(std::size_t n) { room_ += n; }
    const Piece* begin() const { return pieces_.data(); }
    const Piece* end() const { return pieces_.data() + pieces_.size(); }
    // `piece` at `p`, and where it ends.
    [[gnu::always_inline]] char* copy(const Piece& piece, char* p) const {
      const char* from = bytes_.data() + piece.at;
      std::memcpy(p, from, kBlock);
      if (piece.size > kBlock)
        for (std::size_t n = kBlock; n < piece.size; n += kBlock) std::memcpy(p + n, from + n, kBlock);
      return p + piece.size;
    }
    // Whether the pieces are `fixed`'s, and so is the place of their same()
    // block.
    bool matches(const FixedPieces& fixed) const {
      if (pieces_.size() != fixed.count || same.known != fixed.hasSame) return false;
      if (same.known && (same.first != fixed.sameFirst || same.last != fixed.sameLast)) return false;
      for (std::size_t n = 0; n < fixed.count; ++n) {
        const FixedPieces::Piece& f = fixed.pieces[n];
        if (pieces_[n].size != f.size || std::memcmp(bytes_.data() + pieces_[n].at, f.text, f.size) != 0)
          return false;
      }
      return true;
    }
    // The bytes a record of this shape may touch.
    std::size_t room() const { return room_; }
    std::size_t count() const { return pieces_.size(); }

    // The members of the record's same() block: pieces [first, last), and
    // their text in the last record written, kept here in blocks of 16
    // bytes (copying it from the text itself would read bytes that were
    // just written, and wait until they are).
    struct Same {
      bool known = false;
      SameKey key{};
      std::size_t first = 0, last = 0;
      std::string text;
      std::size_t size = 0;
      void keep(const SameKey& k, const char* from, std::size_t n) {
        key = k;
        allowBlocks((n + kBlock - 1) / kBlock);
        std::memcpy(text.data(), from, n);
        size = n;
      }
      [[gnu::always_inline]] char* copy(char* p) const {
        // Read once: the blocks stored at `p` could be these members as far
        // as the compiler knows.
        const char* const from = text.data();
        const std::size_t n = size;
        for (std::size_t i = 0; i < n; i += kBlock) std::memcpy(p + i, from + i, kBlock);
        return p + n;
      }
      // Room for `blocks` blocks of the text. It never shrinks, so that
      // the blocks copied from it are the text's bytes.
      void allowBlocks(std::size_t blocks) {
        if (text.size() < blocks * kBlock) text.resize(blocks * kBlock);
      }
    };
    Same same;

   private:
    std::string bytes_;
    std::vector<Piece> pieces_;
    // A block more than the pieces and values take: a same() block copied
    // as whole blocks may end up to 15 bytes past its text.
    std::size_t room_ = kBlock;
  };

  // Writes a record member by member and keeps its pieces in a Shape.
  class Recorder {
   public:
    Recorder(Json& j, Shape& shape) : j_(j), shape_(shape), from_(j.size_) {}
    template <typename Name>
    Recorder& key(const Name& name) {
      j_.key(name);
      return *this;
    }
    Recorder& item() {
      j_.item();
      return *this;
    }
    void begin(char bracket) { j_.begin(bracket); }
    void end(char bracket) { j_.end(bracket); }
    void integer(long long x) {
      value(kNumberRoom);
      j_.integer(x);
      from_ = j_.size_;
    }
    template <typename Real>
    void real(Real x) {
      value(kNumberRoom);
      j_.real(x);
      from_ = j_.size_;
    }
    template <typename Row>
    void row(const Row& values) {
      value(rowRoom(values));
      j_.row(values);
      from_ = j_.size_;
    }
    template <typename Write>
    void same(const SameKey& key, const Write& write) {
      typename Shape::Same& same = shape_.same;
      if (same.known) throw std::logic_error("a JSON record with two blocks of repeated members");
      same.first = shape_.count();
      const std::size_t from = from_;
      write(*this);
      same.last = shape_.count();
      same.keep(key, j_.text_.data() + from, j_.size_ - from);
      same.known = true;
    }
    void finish() { shape_.add(j_.text_.data() + from_, j_.size_ - from_); }

   private:
    void value(std::size_t room) {
      shape_.add(j_.text_.data() + from_, j_.size_ - from_);
      shape_.addValueRoom(room);
    }
    Json& j_;
    Shape& shape_;
    std::size_t from_;  // where the piece being written began
  };

  // What the two stampers below share: a record's keys and structure are
  // in its pieces, so only the values are written, each after the piece
  // that `Self::piece()` copies before it.
  template <typename Self>
  class StampValues {
   public:
    template <typename Name>
    Self& key(const Name&) {
      return self();
    }
    Self& item() { return self(); }
    void begin(char) {}
    void end(char) {}
    [[gnu::always_inline]] void integer(long long x) { p_ = decimal(self().piece(), x); }
    template <typename Real>
    [[gnu::always_inline]] void real(Real x) {
      p_ = j_.number(self().piece(), x);
    }
    template <typename Row>
    [[gnu::always_inline]] void row(const Row& values) {
      p_ = j_.rowText(self().piece(), values);
    }

   protected:
    StampValues(Json& j, char* p) : j_(j), p_(p) {}
    Self& self() { return static_cast<Self&>(*this); }
    [[noreturn, gnu::noinline]] static void otherShape() {
      throw std::logic_error("a JSON record of another shape than the one recorded");
    }
    Json& j_;
    char* p_;  // where the record's text goes on
  };

  // Writes a record of a recorded shape: its pieces and its values.
  class Stamp : public StampValues<Stamp> {
    friend StampValues<Stamp>;
    using StampValues<Stamp>::j_;
    using StampValues<Stamp>::p_;
    using StampValues<Stamp>::otherShape;

   public:
    Stamp(Json& j, Shape& shape) : StampValues<Stamp>(j, j.room(shape.room())), shape_(shape), next_(shape.begin()) {}
    template <typename Write>
    [[gnu::always_inline]] void same(const SameKey& key, const Write& write) {
      typename Shape::Same& same = shape_.same;
      if (next_ != shape_.begin() + same.first) otherShape();
      if (same.known && key == same.key) {
        p_ = same.copy(p_);
        next_ = shape_.begin() + same.last;
      } else {
        char* const from = p_;
        write(*this);
        if (next_ != shape_.begin() + same.last) otherShape();
        same.keep(key, from, static_cast<std::size_t>(p_ - from));
      }
    }
    void finish() {
      j_.done(piece());
      if (next_ != shape_.end()) otherShape();
    }

   private:
    [[gnu::always_inline]] char* piece() {
      if (next_ == shape_.end()) [[unlikely]]
        otherShape();
      return shape_.copy(*next_++, p_);
    }
    Shape& shape_;
    const typename Shape::Piece* next_;
  };

  // The records after the second of records(), from `i` on, whose pieces
  // are `Fixed`'s. The text's room is taken for kBatch records at a time,
  // and the text of the last same() block is kept in a local array, so
  // that where each record begins, and the same() block, stay in
  // registers and the stack rather than in members that every byte
  // stored into the text might overwrite, as far as the compiler knows:
  // the 748 reflection records of the worst-case deck's compact summary
  // took 72,200 instructions with the room taken for each record, the
  // same() block's text in a Shape and the entries reached through the
  // list, and take 63,500 so (callgrind, 2026-12-26).
  static constexpr std::size_t kBatch = 16;
  template <const FixedPieces& Fixed, typename Kept, typename Write>
  void stampFixed(Shape& shape, std::size_t i, std::size_t count, const Kept& kept, const Write& write) {
    using Stamp = FixedStamp<Fixed>;
    typename Stamp::Same same;
    same.key = shape.same.key;
    same.size = shape.same.size;
    shape.same.allowBlocks(Stamp::kSameBlocks);
    std::memcpy(same.text, shape.same.text.data(), Stamp::kSameBlocks * Shape::kBlock);
    if constexpr (Stamp::kEndsWithSame) {  // the record's last piece kept with the block
      const FixedPieces::Piece& last = Fixed.pieces[Fixed.count - 1];
      std::memcpy(same.text + same.size, last.text, last.size);
      same.size += last.size;
    }
    const std::size_t recordRoom = shape.room();
    while (i < count) {
      // Room for kBatch items, of which some may have no record.
      char* p = room(kBatch * recordRoom);
      for (const std::size_t stop = std::min(count, i + kBatch); i < stop; ++i) {
        if (!kept(i)) continue;
        Stamp stamp(*this, p, same);
        write(stamp, i);
        p = stamp.finish();
      }
      done(p);
    }
  }

  // Writes a record whose pieces are `Fixed`'s: a piece's number is known
  // where it is copied, once the record's writer is inlined here.
  template <const FixedPieces& Fixed>
  class FixedStamp : public StampValues<FixedStamp<Fixed>> {
    friend StampValues<FixedStamp<Fixed>>;
    using StampValues<FixedStamp<Fixed>>::p_;
    using StampValues<FixedStamp<Fixed>>::otherShape;

   public:
    // The blocks of a same() block's text, copied whole: they end within
    // the record's room, which has a block for each of the block's pieces,
    // kNumberRoom for each of its values, and a block more.
    // Where the same() block is followed by the record's last piece alone
    // (a reflection's }), that piece is kept with the block's text and
    // copied with it, one store fewer a record.
    static constexpr bool kEndsWithSame = Fixed.hasSame && Fixed.sameLast + 1 == Fixed.count;
    static constexpr std::size_t kSameMost =
        Fixed.sameMost + (kEndsWithSame ? Fixed.pieces[Fixed.count - 1].size : 0);
    static constexpr std::size_t kSameBlocks = (kSameMost + Shape::kBlock - 1) / Shape::kBlock;
    static constexpr std::size_t kShortSame = 3;
    // The same() block of the record before: its key and text.
    struct Same {
      SameKey key;
      std::size_t size;
      char text[std::max<std::size_t>(1, kSameBlocks) * Shape::kBlock];
    };
    FixedStamp(Json& j, char* p, Same& same) : StampValues<FixedStamp<Fixed>>(j, p), same_(same) {}
    template <typename Write>
    [[gnu::always_inline]] void same(const SameKey& key, const Write& write) {
      if (next_ != Fixed.sameFirst) otherShape();
      if (key == same_.key) {
        // Three blocks where the text takes no more, as a compact
        // reflection's d, theta and group mostly do (kSameBlocks allows for
        // the longest texts of the values: five in the compact layout,
        // seven in the pretty one); its size is the same from one record
        // to the next, so the test is foreseen.
        if (kSameBlocks > kShortSame && same_.size <= kShortSame * Shape::kBlock) {
          for (std::size_t b = 0; b < kShortSame; ++b)
            std::memcpy(p_ + b * Shape::kBlock, same_.text + b * Shape::kBlock, Shape::kBlock);
        } else {
          for (std::size_t b = 0; b < kSameBlocks; ++b)
            std::memcpy(p_ + b * Shape::kBlock, same_.text + b * Shape::kBlock, Shape::kBlock);
        }
        p_ += same_.size;
        next_ = kEndsWithSame ? Fixed.count : Fixed.sameLast;
      } else {
        char* const from = p_;
        write(*this);
        if (next_ != Fixed.sameLast) otherShape();
        if constexpr (kEndsWithSame) p_ = piece();
        // The blocks past the block's end are still within the record's
        // room.
        same_.key = key;
        same_.size = static_cast<std::size_t>(p_ - from);
        std::memcpy(same_.text, from, kSameBlocks * Shape::kBlock);
      }
    }
    // Where the record ends.
    char* finish() {
      if (kEndsWithSame && next_ == Fixed.count) return p_;  // the last piece went with the same() block
      char* const end = piece();
      if (next_ != Fixed.count) otherShape();
      return end;
    }
    // An integer after a piece of at most 5 bytes (a compact record's
    // ,"h": and the like), from -99 to 999: the piece and the integer's
    // text, three bytes at most, put together in one word and stored as
    // one, where the piece and the text were two stores. Stores are what
    // the records are made of, and what bounds their pace: the 748
    // reflection records of the worst-case deck's compact summary store
    // some 14 times each. The piece's number is known here once the
    // record's writer is inlined, so the test of its size is made when
    // compiled. Little-endian words (float_chars.hpp asserts it): the
    // piece's bytes are the word's low ones.
    [[gnu::always_inline]] void integer(long long x) {
      if (next_ >= Fixed.count) [[unlikely]]
        otherShape();
      const FixedPieces::Piece& piece = Fixed.pieces[next_];
      if (piece.size <= 5 && x >= kSmallLeast && x <= kSmallMost) [[likely]] {
        ++next_;
        std::uint64_t word;
        std::memcpy(&word, piece.text, sizeof word);  // the piece, then zeros
        std::uint32_t text;
        std::memcpy(&text, kSmallTexts.texts[x - kSmallLeast].bytes, sizeof text);
        word |= static_cast<std::uint64_t>(text & 0xffffff) << (8 * piece.size);
        std::memcpy(p_, &word, sizeof word);
        p_ += piece.size + (text >> 24);
        return;
      }
      StampValues<FixedStamp<Fixed>>::integer(x);
    }

   private:
    [[gnu::always_inline]] char* piece() {
      if (next_ >= Fixed.count) [[unlikely]]
        otherShape();
      const FixedPieces::Piece& piece = Fixed.pieces[next_++];
      // A piece of at most 8 bytes (most of a compact record's) is one
      // store of 8.
      if (piece.size <= 8)
        std::memcpy(p_, piece.text, 8);
      else
        for (std::size_t n = 0; n < piece.size; n += Shape::kBlock) std::memcpy(p_ + n, piece.text + n, Shape::kBlock);
      return p_ + piece.size;
    }
    Same& same_;
    std::size_t next_ = 0;
  };

  FloatTexts floats_;
  DoubleTexts doubles_;
  std::string text_;  // the text, and room after its size_ bytes
  std::size_t size_ = 0;
  int depth_ = 0;
  bool first_ = true;
};

// A cell of the report (floats) or of the lattice (doubles). The member
// names are literals, so that a key is copied as a block of known size.
template <typename Json, std::size_t N, typename Cell>
constexpr void cell(Json& j, const char (&name)[N], const Cell& c) {
  j.key(name).begin('{');
  j.key("a").real(c.a);
  j.key("b").real(c.b);
  j.key("c").real(c.c);
  j.key("alpha").real(c.alpha);
  j.key("beta").real(c.beta);
  j.key("gamma").real(c.gamma);
  j.end('}');
}

template <typename Json>
void errors(Json& j, const CellErrors& e) { cell(j, "errors", e); }

template <typename Json, std::size_t N>
constexpr void transformed(Json& j, const char (&name)[N], const TransformedCell& t) {
  cell(j, name, t);
}

template <typename Json, std::size_t N>
constexpr void matrix(Json& j, const char (&name)[N], const Matrix3& m) {
  // The rows one by one, so that where a matched matrix is stamped each
  // row's piece is known when compiled (a loop of them was not unrolled).
  j.key(name).begin('[');
  j.item().row(m.m[0]);
  j.item().row(m.m[1]);
  j.item().row(m.m[2]);
  j.end(']');
}

// Whether the reader got to the lines of `block`.
bool wasRead(DeckBlock block, const RunSummary& s) {
  switch (block) {
    case DeckBlock::Head:
      return s.head.has_value();
    case DeckBlock::Listing:
      return s.head && s.head->plausible;
    case DeckBlock::Tail:
      return s.tail.has_value();
    case DeckBlock::UserMatrix:
      return s.tail && s.head && s.head->options.skipUserMatrix == 0;
  }
  return false;
}

template <typename Json>
void deck(Json& j, const RunSummary& s) {
  j.key("deck").begin('{');
  j.key("linesRead").integer(static_cast<long long>(s.deckLines.size()));
  j.key("lines").begin('[');
  for (const std::string& line : s.deckLines) j.item().string(line);
  j.end(']');
  j.key("fields").begin('[');
  DeckValues values{s.head.value_or(DeckHead{}), s.tail.value_or(DeckTail{})};
  for (const DeckLine& line : kDeckLayout) {
    if (!wasRead(line.block, s)) continue;
    for (const DeckField& field : line.fields()) {
      j.item().begin('{');
      j.key("line").integer(line.number);
      j.key("name").string(field.name);
      const InputItem value = field.place(values);
      switch (value.kind()) {
        case InputItem::Kind::Integer:
          j.key("value").integer(*value.integer());
          break;
        case InputItem::Kind::Real:
          j.key("value").real(*value.real());
          break;
        case InputItem::Kind::Characters:
          j.key("value").string(std::string_view(value.chars().data(), value.chars().size()));
          break;
      }
      j.end('}');
    }
  }
  j.end(']');
  j.end('}');
}

// A matched matrix, an element of `matrices` in `matrixTest` or
// `buergerTest`, three levels deep.
struct MatchedMatrixRecord {
  template <typename Json>
  static constexpr void write(Json& w, const MatchedMatrix& m) {
    w.item().begin('{');
    matrix(w, "matrix", m.matrix);
    transformed(w, "cell", m.cell);
    w.key("deviation").real(m.deviation);
    w.end('}');
  }
  template <JsonLayout Layout>
  static constexpr FixedPieces pieces() {
    FixedRecord<Layout> r(3);
    write(r, MatchedMatrix{});
    return r.finish();
  }
};

template <typename Json>
void symmetry(Json& j, const SymmetryResult& r, ComparisonMode mode) {
  const SymmetryTally& t = r.tally;
  j.key("matricesTested").integer(t.matricesTested);
  if (mode == ComparisonMode::Multiplicity) {
    j.key("cellPreservingCount").integer(t.cellPreservingCount);
    cell(j, "meanCell", UnitCell{r.meanCell[0], r.meanCell[1], r.meanCell[2], r.meanCell[3], r.meanCell[4], r.meanCell[5]});
  } else {
    j.key("axisPreservingCount").integer(t.axisPreservingCount);
  }
  j.key("matrices").begin('[');
  j.template records<MatchedMatrixRecord>(
      t.matches.size(), [](std::size_t) { return true; },
      [&](auto& w, std::size_t i) { MatchedMatrixRecord::write(w, t.matches[i]); });
  j.end(']');
}

// A listed reflection, an element of `list` in `reflections`, three levels
// deep.
struct ReflectionRecord {
  template <typename Json>
  static constexpr void write(Json& w, std::size_t number, const Reflection& r) {
    w.item().begin('{');
    w.key("number").integer(static_cast<long long>(number));
    w.key("h").integer(r.h);
    w.key("k").integer(r.k);
    w.key("l").integer(r.l);
    // The reflections of an equal-d group follow one another with the
    // same d, theta and group.
    const SameKey key{cellan::bit_cast<std::uint32_t>(r.d), cellan::bit_cast<std::uint32_t>(r.theta),
                      static_cast<std::uint32_t>(r.group)};
    w.same(key, [&](auto& w) {
      w.key("d").real(r.d);
      w.key("theta").real(r.theta);
      w.key("group").integer(r.group);
    });
    w.end('}');
  }
  template <JsonLayout Layout>
  static constexpr FixedPieces pieces() {
    FixedRecord<Layout> r(3);
    write(r, 0, Reflection{});
    return r.finish();
  }
};

template <typename Json>
void reflections(Json& j, const ReflectionList& list) {
  j.key("reflections").begin('{');
  j.key("cut").boolean(list.cut);
  j.key("list").begin('[');
  // 0 0 0 is numbered with the others but has no record. The lambdas hold
  // the entries' address itself, not the list's, whose members a byte
  // stored into the text might overwrite as far as the compiler knows.
  const Reflection* const entries = list.entries.data();
  j.template records<ReflectionRecord>(
      list.entries.size(), [entries](std::size_t i) { return entries[i].listed; },
      [entries](auto& w, std::size_t i) { ReflectionRecord::write(w, i + 1, entries[i]); });
  j.end(']');
  j.end('}');
}

template <typename Json, std::size_t N>
void rational(Json& j, const char (&name)[N], const lattice::RationalMatrix& m) {
  j.key(name).begin('{');
  j.key("numerators").begin('[');
  for (const auto& r : m.numerator) j.item().row(r);
  j.end(']');
  j.key("denominator").integer(m.denominator);
  j.end('}');
}

template <typename Json>
void latticeValue(Json& j, const lattice::BravaisLattice& l) {
  j.begin('{');
  j.key("crystalFamily").string(lattice::nameOf(l.family));
  j.key("bravaisType").string(lattice::symbolOf(l.type));
  j.key("rotationCount").integer(static_cast<long long>(l.rotations.rotations.size()));
  cell(j, "conventionalCell", l.conventional);
  cell(j, "symmetrisedCell", l.symmetrised);
  rational(j, "conventionalFromInput", l.conventionalFromInput);
  cell(j, "niggliCell", l.niggli.cell);
  rational(j, "niggliFromInput", l.niggliFromInput);
  j.key("candidates").begin('[');
  for (const lattice::LatticeCandidate& c : l.candidates) {
    j.item().begin('{');
    j.key("bravaisType").string(lattice::symbolOf(c.type));
    j.key("deviation").real(c.deviation);
    j.key("misfit").real(c.misfit);
    j.key("withinErrors").boolean(c.withinErrors);
    cell(j, "symmetrisedCell", c.symmetrised);
    rational(j, "conventionalFromInput", c.conventionalFromInput);
    j.end('}');
  }
  j.end(']');
  j.end('}');
}

template <typename Json>
void latticeSection(Json& j, const lattice::BravaisLattice& l) {
  j.key("lattice");
  latticeValue(j, l);
}

template <JsonLayout Layout>
std::string latticeText(const std::optional<lattice::BravaisLattice>& l) {
  Json<Layout> j(4096);
  if (l)
    latticeValue(j, *l);
  else
    j.null();
  return j.take();
}

const char* endName(RunEnd end) {
  switch (end) {
    case RunEnd::Normal:
      return "normal";
    case RunEnd::Rejected:
      return "rejected";
    case RunEnd::Failure:
      return "failure";
  }
  return "";
}

// About the bytes of the summary: a matched matrix takes some 400, a
// listed reflection some 190, a deck line or a note its text and a few more.
std::size_t expectedSize(const RunSummary& s) {
  std::size_t matrices = 0;
  if (s.matrixTest && s.matrixTest->result) matrices += s.matrixTest->result->tally.matches.size();
  if (s.buerger) matrices += s.buerger->tally.matches.size();
  std::size_t size = 16384 + 448 * matrices + 224 * static_cast<std::size_t>(s.reflections ? s.reflections->count() : 0);
  for (const std::string& line : s.deckLines) size += line.size() + 16;
  for (const std::string& note : s.notes) size += note.size() + 16;
  return size;
}

template <JsonLayout Layout>
std::string summaryText(const RunSummary& s) {
  Json<Layout> j(expectedSize(s));
  j.begin('{');
  j.key("schema").string("cellan-summary");
  j.key("version").integer(kSchemaVersion);
  deck(j, s);

  if (s.head && s.head->plausible) {
    cell(j, "cell", s.head->cell);
    errors(j, s.head->errors);
  } else {
    j.key("cell").null();
    j.key("errors").null();
  }
  if (s.geometry) {
    j.key("volume").real(s.geometry->volume);
    const ReciprocalCell& r = s.geometry->reciprocal;
    j.key("reciprocalCell").begin('{');
    j.key("aStar").real(r.aStar);
    j.key("bStar").real(r.bStar);
    j.key("cStar").real(r.cStar);
    j.key("alphaStar").real(r.alphaStar);
    j.key("betaStar").real(r.betaStar);
    j.key("gammaStar").real(r.gammaStar);
    j.end('}');
  } else {
    j.key("volume").null();
    j.key("reciprocalCell").null();
  }

  if (s.reflections)
    reflections(j, *s.reflections);
  else
    j.key("reflections").null();

  if (s.userMatrixCell && s.tail) {
    j.key("userMatrix").begin('{');
    matrix(j, "matrix", s.tail->userMatrix);
    transformed(j, "cell", *s.userMatrixCell);
    j.end('}');
  } else {
    j.key("userMatrix").null();
  }

  if (s.matrixTest) {
    const MatrixTestSummary& m = *s.matrixTest;
    j.key("matrixTest").begin('{');
    j.key("deferred").boolean(m.deferred);
    j.key("range").integer(m.range);
    j.key("mode").string(m.mode == ComparisonMode::Multiplicity ? "multiplicity" : "buerger");
    j.key("completed").boolean(m.result.has_value());
    if (m.result) symmetry(j, *m.result, m.mode);
    j.end('}');
  } else {
    j.key("matrixTest").null();
  }

  if (s.primitive) {
    j.key("primitiveCell").begin('{');
    if (s.primitive->matrix)
      matrix(j, "matrix", *s.primitive->matrix);
    else
      j.key("matrix").null();
    cell(j, "cell", s.primitive->cell);
    j.end('}');
  } else {
    j.key("primitiveCell").null();
  }

  if (s.niggli) {
    const ReducedCell& r = *s.niggli;
    const NiggliForm& n = r.reduction.form;
    j.key("niggli").begin('{');
    j.key("form").begin('{');
    j.key("A").real(n.A);
    j.key("B").real(n.B);
    j.key("C").real(n.C);
    j.key("xi").real(n.xi);
    j.key("eta").real(n.eta);
    j.key("zeta").real(n.zeta);
    j.end('}');
    j.key("end").string(r.reduction.end == ReductionEnd::Reduced ? "reduced" : "closed loop");
    j.key("steps").integer(r.reduction.steps);
    cell(j, "cell", r.cell);
    j.key("volume").real(r.volume);
    j.end('}');
  } else {
    j.key("niggli").null();
  }

  if (s.buerger) {
    j.key("buergerTest").begin('{');
    symmetry(j, *s.buerger, ComparisonMode::Buerger);
    j.end('}');
  } else {
    j.key("buergerTest").null();
  }

  if (s.lattice)
    latticeSection(j, *s.lattice);
  else
    j.key("lattice").null();

  j.key("notes").begin('[');
  for (const std::string& note : s.notes) j.item().string(note);
  j.end(']');

  j.key("end").begin('{');
  j.key("status").string(endName(s.end));
  j.key("exitStatus").integer(s.end == RunEnd::Failure ? 1 : 0);
  if (s.failure) {
    j.key("failure").begin('{');
    j.key("kind").string(s.failure->kind);
    j.key("function").string(s.failure->function);
    j.key("phase").string(s.failure->phase);
    j.key("message").string(s.failure->message);
    j.end('}');
  } else {
    j.key("failure").null();
  }
  j.end('}');
  j.end('}');
  return j.take();
}

}  // namespace

std::optional<lattice::BravaisLattice> latticeOfDeck(const DeckHead& head, const DeckTail& tail,
                                                     lattice::MatchCount count) {
  if (!head.plausible) return std::nullopt;
  const UnitCell& c = head.cell;
  const CellErrors& e = head.errors;
  const std::int32_t code = tail.centring >= kPrimitive && tail.centring <= kFaceCentred ? tail.centring : kPrimitive;
  return lattice::bravaisLatticeOf({c.a, c.b, c.c, c.alpha, c.beta, c.gamma}, centringOfCode(code).value_or(Centring::P),
                                   {e.a, e.b, e.c, e.alpha, e.beta, e.gamma}, count);
}

std::string summaryJson(const RunSummary& s, JsonLayout layout) {
  return layout == JsonLayout::Pretty ? summaryText<JsonLayout::Pretty>(s) : summaryText<JsonLayout::Compact>(s);
}

std::string latticeJson(const std::optional<lattice::BravaisLattice>& l, JsonLayout layout) {
  return layout == JsonLayout::Pretty ? latticeText<JsonLayout::Pretty>(l) : latticeText<JsonLayout::Compact>(l);
}

}  // namespace cellan
