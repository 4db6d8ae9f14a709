// The JSON summary of a run. Reals are the stored floats, written as the
// shortest decimal text that reads back as the same float, so a script
// gets every value exactly, not the report's rounded digits.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "cellan/failure.hpp"
#include "cellan/shortest_chars.hpp"
#include "cellan/summary.hpp"

namespace cellan {
namespace {

// Version 1: the layout documented in the README ("The JSON summary").
constexpr int kSchemaVersion = 1;

// A JSON text built member by member, two blanks an indentation level.
class Json {
 public:
  std::string take() { return std::move(out_) + "\n"; }

  void begin(char bracket) {
    out_ += bracket;
    first_ = true;
    ++depth_;
  }
  void end(char bracket) {
    --depth_;
    if (!first_) newline();
    out_ += bracket;
    first_ = false;
  }
  Json& key(std::string_view name) {
    separate();
    string(name);
    out_ += ": ";
    return *this;
  }
  // An array element.
  Json& item() {
    separate();
    return *this;
  }

  void string(std::string_view text) {
    out_ += '"';
    for (unsigned char c : text) {
      if (c == '"' || c == '\\') {
        out_ += '\\';
        out_ += static_cast<char>(c);
      } else if (c < 0x20 || c >= 0x7f) {
        // A deck byte outside printable ASCII, taken as Latin-1.
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
        out_ += escaped;
      } else {
        out_ += static_cast<char>(c);
      }
    }
    out_ += '"';
  }
  void real(float x) { number(x); }
  void real(double x) { number(x); }
  void integer(long long x) { out_ += std::to_string(x); }
  void boolean(bool x) { out_ += x ? "true" : "false"; }
  void null() { out_ += "null"; }
  // A row of numbers on one line.
  template <typename Row>
  void row(const Row& values) {
    out_ += '[';
    for (size_t i = 0; i < values.size(); ++i) {
      if (i) out_ += ", ";
      number(values[i]);
    }
    out_ += ']';
  }

 private:
  template <typename T>
  void number(T x) {
    char text[40];
    out_.append(text, cellan::to_chars(text, text + sizeof text, x).ptr);
  }
  void separate() {
    if (!first_) out_ += ',';
    newline();
    first_ = false;
  }
  void newline() {
    out_ += '\n';
    out_.append(static_cast<size_t>(2 * depth_), ' ');
  }

  std::string out_;
  int depth_ = 0;
  bool first_ = true;
};

// A cell of the report (floats) or of the lattice (doubles).
template <typename Cell>
void cell(Json& j, std::string_view name, const Cell& c) {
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

void transformed(Json& j, std::string_view name, const TransformedCell& t) {
  cell(j, name, t);
}

void matrix(Json& j, std::string_view name, const Matrix3& m) {
  j.key(name).begin('[');
  for (const auto& r : m.m) j.item().row(r);
  j.end(']');
}

template <typename T>
void deckField(Json& j, int line, std::string_view name, T value) {
  j.item().begin('{');
  j.key("line").integer(line);
  j.key("name").string(name);
  if constexpr (std::is_same_v<T, float>)
    j.key("value").real(value);
  else
    j.key("value").integer(value);
  j.end('}');
}

void deck(Json& j, const RunSummary& s) {
  j.key("deck").begin('{');
  j.key("linesRead").integer(static_cast<long long>(s.deckLines.size()));
  j.key("lines").begin('[');
  for (const std::string& line : s.deckLines) j.item().string(line);
  j.end(']');
  j.key("fields").begin('[');
  if (s.head) {
    const DeckHead& h = *s.head;
    j.item().begin('{');
    j.key("line").integer(1);
    j.key("name").string("title");
    j.key("value").string(std::string_view(h.title.data(), h.title.size()));
    j.end('}');
    const RunOptions& o = h.options;
    const std::int32_t switches[6] = {o.skipReflectionList, o.skipUserMatrix, o.skipMatrixTest,
                                      o.skipNiggli,         o.skipBuergerTest, o.matrixRange};
    const char* names[6] = {"skipReflectionList", "skipUserMatrix", "skipMatrixTest",
                            "skipNiggli",         "skipBuergerTest", "matrixRange"};
    for (int i = 0; i < 6; ++i) deckField(j, 2 + i, names[i], switches[i]);
    const UnitCell& c = h.cell;
    const float cellValues[6] = {c.a, c.b, c.c, c.alpha, c.beta, c.gamma};
    const CellErrors& e = h.errors;
    const float errorValues[6] = {e.a, e.b, e.c, e.alpha, e.beta, e.gamma};
    const char* cellNames[6] = {"a", "b", "c", "alpha", "beta", "gamma"};
    const char* errorNames[6] = {"errorA", "errorB", "errorC", "errorAlpha", "errorBeta", "errorGamma"};
    for (int i = 0; i < 6; ++i) deckField(j, 8 + i / 3, cellNames[i], cellValues[i]);
    for (int i = 0; i < 6; ++i) deckField(j, 11 + i / 3, errorNames[i], errorValues[i]);
    if (h.plausible) {
      const ListingLimits& l = h.listing;
      deckField(j, 13, "hMax", l.hMax);
      deckField(j, 13, "kMax", l.kMax);
      deckField(j, 13, "lMax", l.lMax);
      deckField(j, 13, "dMin", l.dMin);
      deckField(j, 14, "wavelength", l.wavelength);
      deckField(j, 15, "thetaError", l.thetaError);
    }
  }
  if (s.tail) {
    deckField(j, 16, "centring", s.tail->centring);
    if (s.head && s.head->options.skipUserMatrix == 0) {
      const char* names[3][3] = {{"m11", "m12", "m13"}, {"m21", "m22", "m23"}, {"m31", "m32", "m33"}};
      for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) deckField(j, 21 + r, names[r][k], s.tail->userMatrix.m[r][k]);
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
    if (r.h == 0 && r.k == 0 && r.l == 0) continue;  // not listed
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

void rational(Json& j, std::string_view name, const lattice::RationalMatrix& m) {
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
  rational(j, "conventionalFromInput", l.conventionalFromInput);
  cell(j, "niggliCell", l.niggli.cell);
  rational(j, "niggliFromInput", l.niggliFromInput);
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
  return lattice::bravaisLatticeOf({c.a, c.b, c.c, c.alpha, c.beta, c.gamma}, static_cast<lattice::Centring>(code),
                                   {e.a, e.b, e.c, e.alpha, e.beta, e.gamma});
}

std::string summaryJson(const RunSummary& s) {
  Json j;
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
