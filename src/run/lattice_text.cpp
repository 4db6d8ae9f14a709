// The lattice section as text. Numbers to four decimals (lengths in
// angstrom, angles and deviations in degrees), misfits to two; a matrix as
// its rows, entries as integers or fractions, so that the text reads the
// same as the JSON summary's values.
#include "cellan/lattice_text.hpp"

#include <cstdio>
#include <numeric>
#include <string>

namespace cellan {
namespace {

// At most 47 characters fit; snprintf cuts a longer number instead of writing past the buffer.
std::string fixed(double x, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, x);
  return text;
}

// Pads on the left so that numbers align at their last digit; a text already as wide as the column
// comes back whole, and a wider one pushes the rest of its row to the right.
std::string padded(std::string text, size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// Six columns of ten characters, 60 in all, the widths that kCellHeading repeats; a change to one
// needs the other.
std::string cellText(const lattice::TolerantCell& c) {
  std::string s;
  for (double x : {c.a, c.b, c.c}) s += padded(fixed(x, 4), 10);
  for (double x : {c.alpha, c.beta, c.gamma}) s += padded(fixed(x, 4), 10);
  return s;
}

// Lowest terms, the sign staying in the numerator when the denominator is positive: -2 over 4 has
// gcd 2 and gives "-1/2", 0 over 2 has gcd 2 and gives "0".
std::string entryText(int numerator, int denominator) {
  const int g = std::gcd(numerator, denominator);
  const int n = g > 1 ? numerator / g : numerator, d = g > 1 ? denominator / g : denominator;
  return d == 1 ? std::to_string(n) : std::to_string(n) + "/" + std::to_string(d);
}

std::string rowsText(const lattice::RationalMatrix& m) {
  std::string s;
  for (int i = 0; i < 3; ++i) {
    s += i ? " (" : "(";
    for (int j = 0; j < 3; ++j) {  // appended piece by piece: GCC 12 warns falsely of "x" + string
      if (j) s += ' ';
      s += entryText(m.numerator[i][j], m.denominator);
    }
    s += ")";
  }
  return s;
}

// hR and hP are named here, the other types by their family. The pointer from data() is read as a
// C string, so those names must end in a nul and outlive the call.
const char* systemOf(lattice::BravaisType type) {
  using lattice::BravaisType;
  switch (type) {
    case BravaisType::hR: return "rhombohedral";
    case BravaisType::hP: return "hexagonal";
    default: return lattice::nameOf(lattice::familyOf(type)).data();
  }
}

constexpr const char* kCellHeading = "         a         b         c     alpha      beta     gamma";

}  // namespace

std::string latticeText(const lattice::BravaisLattice& l) {
  std::string t = "LATTICE OF THE DECK'S CELL AND CENTRING WITHIN ITS ERRORS\n";
  t += "Bravais type " + std::string(lattice::symbolOf(l.type)) + " (" + systemOf(l.type) + ", " +
       std::to_string(lattice::rotationOrderOf(l.type)) + (lattice::rotationOrderOf(l.type) == 1 ? " rotation" : " rotations") +
       "): the highest type whose symmetrised cell lies within the errors\n";
  t += "\n";
  // The 24 blanks are the width of the row labels below, so that the headings stand over
  // cellText's columns.
  t += std::string("                        ") + kCellHeading + "\n";
  t += "conventional, measured  " + cellText(l.conventional) + "\n";
  t += "conventional, symmetr.  " + cellText(l.symmetrised) + "\n";
  t += "Niggli cell             " + cellText(l.niggli.cell) + "\n";
  t += "conventional axes from the deck's: " + rowsText(l.conventionalFromInput) + "\n";
  t += "Niggli axes from the deck's:       " + rowsText(l.niggliFromInput) + "\n";
  t += "\n";
  t += "Lattices within " + fixed(lattice::kLatticeMaxDelta, 0) +
       " degrees (Le Page's deviation, as cctbx's lattice symmetry measures it), from the highest symmetry down;\n"
       "misfit: the largest |parameter - symmetrised parameter| / error on the deck's axes\n";
  // 30 is the width of the columns before the cell: 4 for the type, 10 for the deviation, 8 each
  // for misfit and within.
  t += padded("", 30) + " symmetrised conventional cell\n";
  t += "type deviation  misfit  within" + std::string(kCellHeading) + "  axes from the deck's\n";
  for (const lattice::LatticeCandidate& c : l.candidates)
    t += padded(std::string(lattice::symbolOf(c.type)), 4) + padded(fixed(c.deviation, 4), 10) +
         padded(fixed(c.misfit, 2), 8) + padded(c.withinErrors ? "yes" : "no", 8) + cellText(c.symmetrised) + "  " +
         rowsText(c.conventionalFromInput) + "\n";
  return t;
}

std::string latticeSectionOf(const RunSummary& summary) {
  // The same first line as latticeText's, so that the section opens alike with or without a
  // lattice. Every return ends in a newline, which analyse needs when it splits the text.
  const char* heading = "LATTICE OF THE DECK'S CELL AND CENTRING WITHIN ITS ERRORS\n";
  // Tested before the missing tail, so that a rejected cell gets its own reason even where the
  // tail was not read.
  if (summary.head && !summary.head->plausible)
    return std::string(heading) + "none: the cell was rejected as implausible\n";
  if (!summary.head || !summary.tail)
    return std::string(heading) + "none: the run ended before the cell and its centring (deck lines 8 to 16) were read\n";
  // The summary's own lattice where it holds one (a run with its JSON).
  const std::optional<lattice::BravaisLattice> l =
      summary.lattice ? summary.lattice : latticeOfDeck(*summary.head, *summary.tail);
  if (!l) return std::string(heading) + "none: the cell is flat, or its reduction does not end\n";
  return latticeText(*l);
}

}  // namespace cellan
