// The deck of a cell: the errors, the centring the deck's codes can hold,
// the listing's limits, and the user matrix back to the input's axes.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <string>
#include <string_view>

#include "cellan/cell_input.hpp"
#include "cellan/deck_writer.hpp"
#include "cellan/numeric.hpp"
#include "cellan/notes.hpp"

namespace cellan {
namespace {

using Six = std::array<float, 6>;

// The largest index limit the deck's three columns hold.
constexpr std::int32_t kLargestLimit = 999;

std::string sixText(const Six& v) {
  std::string s;
  for (float x : v) {
    if (!s.empty()) s += ' ';
    s += noteNumber(x);
  }
  return s;
}

Matrix3 matrixOf(std::array<std::array<float, 3>, 3> rows) {
  Matrix3 m;
  m.m = rows;
  return m;
}

// Whether two values agree within the sum of their errors, with room for
// the float storage of both.
bool agree(float x, float y, float ex, float ey) {
  return std::fabs(double(x) - double(y)) <= double(ex) + double(ey) + 1e-6 * std::max(std::fabs(double(x)), 1.0);
}

struct Recast {
  Six cell, errors;
  std::int32_t code = kPrimitive;
  Matrix3 back = matrixOf({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});  // rows: the input's axes in the deck's
};

// A and B centring become C under a cyclic permutation of the axes (the
// determinant stays +1): for A, (a', b', c') = (b, c, a) carries the
// centring vector (b + c)/2 to (a' + b')/2; for B, (a', b', c') = (c, a, b)
// carries (a + c)/2 to (b' + a')/2.
Recast permuted(const Six& cell, const Six& errors, bool fromA, std::vector<std::string>& notes,
                const std::string& origin) {
  // Axis i of the deck is input axis pick[i]; the angle opposite it follows.
  const std::array<int, 3> pick = fromA ? std::array<int, 3>{1, 2, 0} : std::array<int, 3>{2, 0, 1};
  Recast r;
  for (int i = 0; i < 3; ++i) {
    r.cell[i] = cell[pick[i]];
    r.cell[3 + i] = cell[3 + pick[i]];
    r.errors[i] = errors[pick[i]];
    r.errors[3 + i] = errors[3 + pick[i]];
  }
  r.code = kCCentred;
  // Input axis pick[i] is deck axis i.
  r.back = Matrix3{};
  for (int i = 0; i < 3; ++i) r.back.m[pick[i]][i] = 1;
  notes.push_back(origin + ": " + (fromA ? "A" : "B") +
                  " centring is entered as C on permuted axes, the deck's (a, b, c) = " +
                  (fromA ? "(b, c, a), matrix rows (0 1 0) (0 0 1) (1 0 0)" : "(c, a, b), matrix rows (0 0 1) (1 0 0) (0 1 0)") +
                  ", so the deck's cell is " + sixText(r.cell) +
                  "; the user matrix (lines 21-23) takes it back to the axes given");
  return r;
}

// A derived error as a deck field holds it: rounded up to two significant
// digits, so that the tolerance never shrinks and its text stays short.
float roundedUp(float error) {
  if (!(error > 0) || !std::isfinite(error)) return error;
  char text[32];
  // "3.1e-04": two digits, rounded to nearest (the decimal rounding of the
  // exact value, as the C library's printf gives it).
  std::snprintf(text, sizeof text, "%.1e", static_cast<double>(error));
  const std::string nearest(text);
  const int mantissa = (nearest[0] - '0') * 10 + (nearest[2] - '0');
  const int exponent = std::atoi(nearest.c_str() + nearest.find('e') + 1) - 1;
  for (int digits = mantissa;; ++digits) {
    const float value = std::strtof((std::to_string(digits) + "e" + std::to_string(exponent)).c_str(), nullptr);
    if (value >= error) return value;
  }
}

// R on hexagonal axes becomes its primitive rhombohedral cell (International
// Tables A, table 5.1.3.1). Obverse, centring vectors (2/3, 1/3, 1/3) and
// (1/3, 2/3, 2/3): a_R = (2a + b + c)/3, b_R = (-a + b + c)/3, c_R = (-a - 2b
// + c)/3. Reverse, (1/3, 2/3, 1/3) and (2/3, 1/3, 2/3): the same with a and
// b turned to -a and -b, which keeps the metric. Either way
// a_R^2 = (3a^2 + c^2)/9 and cos alpha_R = (2c^2 - 3a^2)/(2c^2 + 6a^2).
// The errors follow to first order, each term taken with its magnitude:
// da_R = (3a da + c dc)/(9 a_R), and with u = a^2, v = c^2, d cos alpha_R =
// (-18 v du + 18 u dv)/(2v + 6u)^2, so dalpha_R = 36 a c (c da + a dc) /
// ((2c^2 + 6a^2)^2 sin alpha_R) radians.
// A cell so long on c that cos alpha_R rounds to 1 (c above some 10^9 a)
// has no rhombohedral angle or angle error to enter: that is a refusal of
// the cell, named with it, not an arithmetic failure of a run not yet begun.
Recast rhombohedral(const Six& cell, const Six& errors, bool reverse, std::vector<std::string>& notes,
                    const std::string& origin) {
  const Wide a = widen(cell[0]), c = widen(cell[2]), da = widen(errors[0]), dc = widen(errors[2]);
  float lengthR = 0, angleR = 0, lengthError = 0, angleError = 0;
  try {
    const Wide aR = checkedSqrt(Wide(3) * a * a + c * c) / Wide(3);
    const Wide denominator = Wide(2) * c * c + Wide(6) * a * a;
    const Wide cosine = divide(Wide(2) * c * c - Wide(3) * a * a, denominator);
    const Wide alphaR = checkedAcos(cosine) * widen(kDegPerRad);
    const Wide sine = checkedSqrt(Wide(1) - cosine * cosine);
    const Wide daR = divide(Wide(3) * a * da + c * dc, Wide(9) * aR);
    const Wide dAlphaR =
        divide(Wide(36) * a * c * (c * da + a * dc), denominator * denominator * sine) * widen(kDegPerRad);
    lengthR = store(aR);
    angleR = store(alphaR);
    lengthError = store(daR);
    angleError = store(dAlphaR);
  } catch (const ArithmeticFailure& failure) {
    throw CellInputError(origin + ": the R cell " + sixText(cell) +
                         " on hexagonal axes has no primitive rhombohedral cell in single precision (" +
                         failure.what() + " in forming it)");
  }
  Recast r;
  r.cell = {lengthR, lengthR, lengthR, angleR, angleR, angleR};
  const float e = roundedUp(lengthError), f = roundedUp(angleError);
  r.errors = {e, e, e, f, f, f};
  r.code = kPrimitive;
  r.back = reverse ? matrixOf({{{-1, 1, 0}, {0, -1, 1}, {1, 1, 1}}}) : matrixOf({{{1, -1, 0}, {0, 1, -1}, {1, 1, 1}}});
  notes.push_back(origin + ": R centring on hexagonal axes (" + (reverse ? "reverse" : "obverse") +
                  " setting) is entered as its primitive rhombohedral cell " + sixText(r.cell) + ", axes " +
                  (reverse ? "a_R = (-2a - b + c)/3, b_R = (a - b + c)/3, c_R = (a + 2b + c)/3"
                           : "a_R = (2a + b + c)/3, b_R = (-a + b + c)/3, c_R = (-a - 2b + c)/3") +
                  ", with centring P; the user matrix (lines 21-23), rows " +
                  (reverse ? "(-1 1 0) (0 -1 1) (1 1 1)" : "(1 -1 0) (0 1 -1) (1 1 1)") +
                  ", takes it back to the hexagonal axes, on which the lattice is hR");
  return r;
}

Recast recast(const Six& cell, const Six& errors, CentringLetter centring, std::vector<std::string>& notes,
              const std::string& origin) {
  Recast same;
  same.cell = cell;
  same.errors = errors;
  switch (centring) {
    case CentringLetter::P: same.code = kPrimitive; return same;
    case CentringLetter::C: same.code = kCCentred; return same;
    case CentringLetter::I: same.code = kBodyCentred; return same;
    case CentringLetter::F: same.code = kFaceCentred; return same;
    case CentringLetter::A: return permuted(cell, errors, true, notes, origin);
    case CentringLetter::B: return permuted(cell, errors, false, notes, origin);
    case CentringLetter::R:
    case CentringLetter::RReverse: break;
  }
  const bool hexagonal = agree(cell[0], cell[1], errors[0], errors[1]) && agree(cell[3], 90, errors[3], 0) &&
                         agree(cell[4], 90, errors[4], 0) && agree(cell[5], 120, errors[5], 0);
  if (hexagonal) return rhombohedral(cell, errors, centring == CentringLetter::RReverse, notes, origin);
  const bool rhombohedralAxes = agree(cell[0], cell[1], errors[0], errors[1]) &&
                                agree(cell[1], cell[2], errors[1], errors[2]) &&
                                agree(cell[3], cell[4], errors[3], errors[4]) &&
                                agree(cell[4], cell[5], errors[4], errors[5]);
  if (!rhombohedralAxes)
    throw CellInputError(origin + ": an R lattice needs hexagonal axes (a = b, alpha = beta = 90, gamma = 120) or "
                         "rhombohedral axes (a = b = c, alpha = beta = gamma), and the cell " + sixText(cell) +
                         " has neither within its errors");
  notes.push_back(origin + ": R centring on rhombohedral axes: the cell is primitive, entered with centring P");
  return same;
}

// Index limits that miss no reflection with d above dMin. A reflection's
// index h is the projection of its reciprocal vector g = h a* + k b* + l c*
// on the direct axis: h = g . a, since a . a* = 1 and a . b* = a . c* = 0.
// So |h| <= |g| |a| = a / d, and d > dMin gives |h| < a / dMin: hmax =
// floor(a / dMin) lists every such reflection, and the same holds for k, l.
// (The reciprocal lengths alone do not bound it: 1 / (a* dMin) is the limit
// of the row h00 only, and on an oblique cell a reflection off that row can
// have a larger h and a d above dMin; a = b* c* sin alpha* / V* is the
// bound they give.) The factor 1 + 1e-4 keeps a reflection whose d the run
// computes just above dMin in its single-precision metric. The deck holds
// three digits.
std::array<std::int32_t, 3> limitsFor(const Six& cell, float dMin, bool& capped) {
  std::array<std::int32_t, 3> limits{};
  capped = false;
  for (int i = 0; i < 3; ++i) {
    const double bound = std::floor(double(cell[i]) / double(dMin) * (1 + 1e-4));
    limits[i] = static_cast<std::int32_t>(std::min<double>(bound, kLargestLimit));
    capped = capped || bound > kLargestLimit;
  }
  return limits;
}

// The d threshold that keeps every listed reflection's Bragg angle defined:
// the float nearest half the wavelength, raised by one unit where it rounds
// below it.
float halfWavelength(float wavelength) {
  float half = wavelength / 2;  // exact: a halving only moves the exponent
  while (widen(half) * Wide(2) < widen(wavelength)) half = std::nextafter(half, 2 * wavelength);
  return half;
}

std::array<char, 80> titleField(const std::string& title) {
  std::array<char, 80> field;
  field.fill(' ');
  for (size_t i = 0; i < std::min<size_t>(title.size(), field.size()); ++i) {
    const unsigned char c = static_cast<unsigned char>(title[i]);
    field[i] = c < 0x20 || c == 0x7f ? ' ' : title[i];
  }
  return field;
}

}  // namespace

BuiltDeck buildDeck(const CellSource& source) {
  BuiltDeck built;
  Six cell, errors;
  // "a 12.3906 -> 1e-04, c 23.258 -> 0.001": each parameter whose error is
  // its precision, as written and as taken.
  std::string fromPrecision;
  for (int i = 0; i < 6; ++i) {
    const WrittenNumber& n = source.cell[i];
    cell[i] = n.value;
    if (source.errors) {
      errors[i] = (*source.errors)[i];
    } else if (n.uncertainty && *n.uncertainty > 0) {
      errors[i] = *n.uncertainty;
    } else {
      errors[i] = n.precision;
      if (!fromPrecision.empty()) fromPrecision += ", ";
      fromPrecision += source.names[i];
      fromPrecision += ' ';
      fromPrecision += n.text;
      fromPrecision += " -> ";
      fromPrecision += noteNumber(n.precision);
    }
  }
  if (!fromPrecision.empty()) {
    static constexpr std::string_view kFromPrecision =
        ": no standard uncertainty given, so the error is the precision of the value as written: ";
    std::string& note = built.notes.emplace_back();
    note.reserve(source.origin.size() + kFromPrecision.size() + fromPrecision.size());
    note += source.origin;
    note += kFromPrecision;
    note += fromPrecision;
  }
  for (int i = 0; i < 6; ++i)
    if (!(cell[i] > 0))
      throw CellInputError(source.origin + ": " + std::string(source.names[i]) + " is " + source.cell[i].text +
                           "; a cell parameter must be above 0");

  const Recast r = recast(cell, errors, source.centring, built.notes, source.origin);
  DeckHead& head = built.head;
  head.title = titleField(source.title);
  head.options = RunOptions{source.reflectionList ? 0 : 1, 0, 0, 0, 0, source.range};
  head.cell = UnitCell{r.cell[0], r.cell[1], r.cell[2], r.cell[3], r.cell[4], r.cell[5]};
  head.errors = CellErrors{r.errors[0], r.errors[1], r.errors[2], r.errors[3], r.errors[4], r.errors[5]};
  ListingLimits& l = head.listing;
  l.wavelength = source.wavelength.value_or(kCopperKAlpha1);
  if (!(l.wavelength > 0)) throw CellInputError(source.origin + ": the wavelength must be above 0");
  l.dMin = source.dMin.value_or(halfWavelength(l.wavelength));
  if (source.limits) {
    l.hMax = (*source.limits)[0];
    l.kMax = (*source.limits)[1];
    l.lMax = (*source.limits)[2];
  } else {
    if (!(l.dMin > 0)) throw CellInputError(source.origin + ": the d threshold must be above 0 to choose the index limits");
    bool capped = false;
    const std::array<std::int32_t, 3> limits = limitsFor(r.cell, l.dMin, capped);
    l.hMax = limits[0];
    l.kMax = limits[1];
    l.lMax = limits[2];
    if (capped)
      built.notes.push_back(source.origin + ": the index limits that list every reflection above d = " +
                            noteNumber(l.dMin) + " exceed the 3 columns of the deck and were cut to " +
                            std::to_string(kLargestLimit));
  }
  l.thetaError = kDefaultThetaError;
  head.plausible = checkCellPlausible(head.cell);
  built.tail.centring = r.code;
  built.tail.userMatrix = r.back;
  try {
    built.deck = writeDeck(built.head, built.tail);
  } catch (const DeckFieldOverflow& e) {
    throw CellInputError(source.origin + ": " + e.what());
  }
  return built;
}

}  // namespace cellan
