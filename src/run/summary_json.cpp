// The JSON summary of a run. Reals are the stored floats, written as the
// shortest decimal text that reads back as the same float, so a script
// gets every value exactly, not the report's rounded digits.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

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

// A JSON text built member by member, two blanks an indentation level,
// written straight into one buffer with copies of sizes known when
// compiled. The summary of a range-2 run whose every matrix matches holds
// some 58,000 matrices, 23 MB: appended piece by piece, with a temporary
// string for every number, it took 100 ms, twice the whole run without
// the summary; written so, 8 ms (cellan_summary_bench,
// BM_SummaryJsonEveryMatrixMatches, 2026-12-26).
class Json {
 public:
  // `expected`: about the bytes the text will take (it grows past them).
  explicit Json(std::size_t expected) { text_.reserve(expected); }

  std::string take() {
    put('\n');
    text_.resize(size_);
    return std::move(text_);
  }

  void begin(char bracket) {
    put(bracket);
    first_ = true;
    ++depth_;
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
    std::memcpy(p, "\": ", 3);
    done(p + 3);
    return *this;
  }
  Json& key(std::string_view name) {
    char* p = separate(room(kSeparatorRoom + name.size() + 4));
    *p++ = '"';
    p = copy(p, name);
    p = copy(p, "\": ");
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
    for (unsigned char c : text) {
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
    }
    *p++ = '"';
    done(p);
  }
  void real(float x) { done(number(room(kNumberRoom), x)); }
  void real(double x) { done(number(room(kNumberRoom), x)); }
  void integer(long long x) {
    char* p = room(kNumberRoom);
    done(cellan::to_chars(p, p + kNumberRoom, x).ptr);
  }
  void boolean(bool x) { done(copy(room(5), x ? "true" : "false")); }
  void null() { done(copy(room(4), "null")); }
  // A row of numbers on one line.
  template <typename Row>
  void row(const Row& values) {
    char* p = room(values.size() * (kNumberRoom + 2) + 2);
    *p++ = '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i) p = copy(p, ", ");
      p = number(p, values[i]);
    }
    *p++ = ']';
    done(p);
  }

 private:
  // The longest shortest text of a float or double ("-2.2250738585072014e-308").
  static constexpr std::size_t kNumberRoom = 32;
  static_assert(kNumberRoom >= FloatTexts::kRoom);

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
  [[gnu::noinline]] void grow(std::size_t n) {
    static constexpr std::size_t kStep = std::size_t{1} << 16;
    std::size_t size = std::max(text_.size() + kStep, size_ + n);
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

  // The shortest text that reads back as `x`, at `p`, which has
  // kNumberRoom bytes.
  template <typename T>
  char* number(char* p, T x) {
    if constexpr (std::is_same_v<T, float>)
      return floats_.write(p, x);
    else
      return cellan::to_chars(p, p + kNumberRoom, x).ptr;
  }

  // The comma before every member or element but the first, and the line
  // end and indentation, at `p`, which has kSeparatorRoom bytes.
  char* separate(char* p) {
    if (!first_) *p++ = ',';
    first_ = false;
    return newline(p);
  }
  // A line end and the indentation, copied as one block of 32 bytes of
  // which the first 2 * depth + 1 stay; the summary nests 6 levels deep.
  char* newline(char* p) const {
    static constexpr char kIndented[33] = "\n                               ";
    static_assert(sizeof kIndented == 33 && kIndented[31] == ' ');
    const std::size_t length = static_cast<std::size_t>(2 * depth_ + 1);
    if (length > 32) throw std::logic_error("the JSON summary nests more than 15 levels deep");
    std::memcpy(p, kIndented, 32);
    return p + length;
  }
  static constexpr std::size_t kSeparatorRoom = 33;

  FloatTexts floats_;
  std::string text_;  // the text, and room after its size_ bytes
  std::size_t size_ = 0;
  int depth_ = 0;
  bool first_ = true;
};

// A cell of the report (floats) or of the lattice (doubles). The member
// names are literals, so that a key is copied as a block of known size.
template <std::size_t N, typename Cell>
void cell(Json& j, const char (&name)[N], const Cell& c) {
  j.key(name).begin('{');
  j.key("a").real(c.a);
  j.key("b").real(c.b);
  j.key("c").real(c.c);
  j.key("alpha").real(c.alpha);
  j.key("beta").real(c.beta);
  j.key("gamma").real(c.gamma);
  j.end('}');
}

void errors(Json& j, const CellErrors& e) { cell(j, "errors", e); }

template <std::size_t N>
void transformed(Json& j, const char (&name)[N], const TransformedCell& t) {
  cell(j, name, t);
}

template <std::size_t N>
void matrix(Json& j, const char (&name)[N], const Matrix3& m) {
  j.key(name).begin('[');
  for (const auto& r : m.m) j.item().row(r);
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
  for (const MatchedMatrix& m : t.matches) {
    j.item().begin('{');
    matrix(j, "matrix", m.matrix);
    transformed(j, "cell", m.cell);
    j.key("deviation").real(m.deviation);
    j.end('}');
  }
  j.end(']');
}

void reflections(Json& j, const ReflectionList& list) {
  j.key("reflections").begin('{');
  j.key("cut").boolean(list.cut);
  j.key("list").begin('[');
  for (int i = 0; i < list.count(); ++i) {
    const Reflection& r = list.entries[static_cast<size_t>(i)];
    if (!r.listed) continue;
    j.item().begin('{');
    j.key("number").integer(i + 1);
    j.key("h").integer(r.h);
    j.key("k").integer(r.k);
    j.key("l").integer(r.l);
    j.key("d").real(r.d);
    j.key("theta").real(r.theta);
    j.key("group").integer(r.group);
    j.end('}');
  }
  j.end(']');
  j.end('}');
}

template <std::size_t N>
void rational(Json& j, const char (&name)[N], const lattice::RationalMatrix& m) {
  j.key(name).begin('{');
  j.key("numerators").begin('[');
  for (const auto& r : m.numerator) j.item().row(r);
  j.end(']');
  j.key("denominator").integer(m.denominator);
  j.end('}');
}

void latticeSection(Json& j, const lattice::BravaisLattice& l) {
  j.key("lattice").begin('{');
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

}  // namespace

std::optional<lattice::BravaisLattice> latticeOfDeck(const DeckHead& head, const DeckTail& tail) {
  if (!head.plausible) return std::nullopt;
  const UnitCell& c = head.cell;
  const CellErrors& e = head.errors;
  const std::int32_t code = tail.centring >= kPrimitive && tail.centring <= kFaceCentred ? tail.centring : kPrimitive;
  return lattice::bravaisLatticeOf({c.a, c.b, c.c, c.alpha, c.beta, c.gamma}, centringOfCode(code).value_or(Centring::P),
                                   {e.a, e.b, e.c, e.alpha, e.beta, e.gamma});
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

std::string summaryJson(const RunSummary& s) {
  Json j(expectedSize(s));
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

}  // namespace cellan
