// The lattice of one cell as a plain value: the lattice layer's answer, in
// the terms of the JSON summary's `lattice` member.
#include "cellan/shortest_chars.hpp"
#include "cellan/lattice_answer.hpp"

#include <charconv>
#include <cmath>

#include "cellan/lattice/bravais.hpp"

namespace cellan {
namespace {

// The codes are the lattice layer's enumerators in their order, aP to cF
// and triclinic to cubic; the names are its own.
constexpr int kTypeCount = static_cast<int>(lattice::BravaisType::cF) + 1;
// The last enumerator plus one, so it is the number of families only while Cubic stays last and
// the enumerators run from 0 without gaps; crystalFamilyNames sizes its array and its loop by it.
constexpr int kFamilyCount = static_cast<int>(lattice::CrystalFamily::Cubic) + 1;
// Indexed like CellParameters: 0 to 2 are lengths, 3 to 5 angles. The tests `i < 3` in refusal
// rest on this order.
constexpr const char* kParameterNames[6] = {"a", "b", "c", "alpha", "beta", "gamma"};

std::string numberText(double x) {
  char text[32];
  // The string ends at the returned pointer, so no terminating zero is needed in the buffer.
  return std::string(text, cellan::to_chars(text, text + sizeof text, x).ptr);
}

AxesMatrix axesOf(const lattice::RationalMatrix& m) { return {m.numerator, m.denominator}; }

CellParameters parametersOf(const lattice::TolerantCell& c) { return {c.a, c.b, c.c, c.alpha, c.beta, c.gamma}; }

// Why the program would not analyse this cell, in the words of its
// rejection note; empty for a cell it accepts. The bounds are the deck's
// plausibility test (input_deck.cpp), so a cell refused here is one whose
// summary holds no lattice.
std::string refusal(const CellParameters& cell, const CellParameters& errors) {
  // the texts are formed only for a cell that fails a test
  bool sound = true;
  // Both bounds are inclusive: a length of exactly 1 and angles of exactly 10 or 170 pass, as does
  // an error of 0. Each test here needs its counterpart in the loops below, since a cell that
  // fails here but gets no text there would return an empty string and count as accepted.
  for (int i = 0; i < 6; ++i)
    sound = sound && std::isfinite(cell[i]) && (i < 3 ? cell[i] >= 1.0 : cell[i] >= 10.0 && cell[i] <= 170.0) &&
            std::isfinite(errors[i]) && errors[i] >= 0;
  if (sound) return {};
  std::string failed;
  // Joins the failures with "; ", so a cell with a = 0.5 and gamma = 175 has both named in one
  // note.
  auto add = [&](const std::string& text) { failed += (failed.empty() ? "" : "; ") + text; };
  for (int i = 0; i < 6; ++i) {
    const std::string name = kParameterNames[i];
    const std::string unit = i < 3 ? " angstrom" : " degrees";
    // Must come before the range tests: NaN compares false with every bound, and an infinite
    // length is not below 1, so neither would get a text from them.
    if (!std::isfinite(cell[i]))
      add(name + " = " + numberText(cell[i]) + " is not a finite number");
    else if (i < 3 && cell[i] < 1.0)
      add(name + " = " + numberText(cell[i]) + unit + " is shorter than 1 angstrom");
    else if (i >= 3 && (cell[i] < 10.0 || cell[i] > 170.0))
      add(name + " = " + numberText(cell[i]) + unit + " is outside 10 to 170 degrees");
  }
  // Faults of the cell come first; the errors are examined only when all six parameters pass.
  if (!failed.empty()) return "the cell was rejected as implausible: " + failed;
  for (int i = 0; i < 6; ++i) {
    const std::string name = std::string("the error of ") + kParameterNames[i];
    if (!std::isfinite(errors[i]))
      add(name + " = " + numberText(errors[i]) + " is not a finite number");
    else if (errors[i] < 0)
      add(name + " = " + numberText(errors[i]) + " is negative; an error is a tolerance, 0 or more");
  }
  return failed;
}

}  // namespace

// Compares the whole string, case included, so "p", "PC" and an empty string give no code. Codes
// count from 1: "I" is at index 2 and gives 3.
std::optional<int> centringCodeOf(std::string_view letter) {
  static constexpr std::string_view kLetters[] = {"P", "C", "I", "F"};
  for (int i = 0; i < 4; ++i)
    if (letter == kLetters[i]) return i + 1;
  return std::nullopt;
}

// A thousandth of each length and 0.1 degrees for each angle: a = 50 gets an error of 0.05.
CellParameters defaultLatticeErrors(const CellParameters& cell) {
  return {1e-3 * cell[0], 1e-3 * cell[1], 1e-3 * cell[2], 0.1, 0.1, 0.1};
}

// On failure only `error` is set and the function returns at once; an empty `error` marks an
// answer whose other members are filled.
LatticeAnswer latticeOfCell(const CellParameters& cell, const CellParameters& errors, int centringCode,
                            CandidateList list) {
  LatticeAnswer out;
  // Has to precede the call below, which dereferences centringOfCode's result without a test.
  if (centringCode < 1 || centringCode > 4) {
    out.error = "the centring code " + std::to_string(centringCode) + " is none of 1 (P), 2 (C), 3 (I) and 4 (F)";
    return out;
  }
  out.error = refusal(cell, errors);
  if (!out.error.empty()) return out;
  // The full candidate rows are asked for only when they will be copied out below.
  const std::optional<lattice::BravaisLattice> l = lattice::bravaisLatticeOf(
      {cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]}, *centringOfCode(centringCode),
      {errors[0], errors[1], errors[2], errors[3], errors[4], errors[5]}, lattice::MatchCount::NotFormed,
      list == CandidateList::Listed ? lattice::CandidateRows::All : lattice::CandidateRows::ToAnswer);
  if (!l) {
    out.error = "no lattice: the cell is flat or does not reduce, or its errors are so large that they admit no "
                "lattice's rotations as a whole";
    return out;
  }
  out.typeCode = static_cast<int>(l->type);
  out.bravaisType = lattice::symbolOf(l->type);
  out.familyCode = static_cast<int>(l->family);
  out.crystalFamily = lattice::nameOf(l->family);
  out.rotationCount = static_cast<int>(l->rotations.rotations.size());
  out.conventionalCell = parametersOf(l->conventional);
  out.conventionalFromInput = axesOf(l->conventionalFromInput);
  out.niggliCell = parametersOf(l->niggli.cell);
  out.niggliFromInput = axesOf(l->niggliFromInput);
  out.symmetrisedCell = parametersOf(l->symmetrised);
  // Everything but the candidates is filled by now; `out.candidates` keeps its initial state.
  if (list == CandidateList::Omitted) return out;
  std::vector<LatticeNeighbour> candidates;
  candidates.reserve(l->candidates.size());
  for (const lattice::LatticeCandidate& c : l->candidates)
    candidates.push_back({static_cast<int>(c.type), lattice::symbolOf(c.type), c.deviation, c.misfit, c.withinErrors,
                          parametersOf(c.symmetrised), axesOf(c.conventionalFromInput)});
  out.candidates = std::move(candidates);
  return out;
}

// Element i is the symbol of typeCode i. The table is built on the first call and is static, so
// the returned span stays valid afterwards.
std::span<const std::string_view> bravaisTypeSymbols() {
  static const auto symbols = [] {
    std::array<std::string_view, kTypeCount> out;
    for (int i = 0; i < kTypeCount; ++i) out[i] = lattice::symbolOf(static_cast<lattice::BravaisType>(i));
    return out;
  }();
  return symbols;
}

// Indexed by familyCode, with the same lifetime as the table of symbols above.
std::span<const std::string_view> crystalFamilyNames() {
  static const auto names = [] {
    std::array<std::string_view, kFamilyCount> out;
    for (int i = 0; i < kFamilyCount; ++i) out[i] = lattice::nameOf(static_cast<lattice::CrystalFamily>(i));
    return out;
  }();
  return names;
}

}  // namespace cellan
