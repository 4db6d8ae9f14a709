#include "cellan/lattice_notes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cellan/lattice/bravais.hpp"
#include "cellan/lattice/niggli.hpp"

namespace cellan {
namespace {

lattice::TolerantCell doubleCell(const UnitCell& c) { return {c.a, c.b, c.c, c.alpha, c.beta, c.gamma}; }

// Two metrics of one lattice describe the same cell when their G6 elements
// agree to 1e-4 of the mean squared axis: far above the single-precision
// rounding of the printed cell (about 1e-6), far below the distance to any
// other reduced cell of the lattice (a boundary turns an angle into its
// supplement, or an axis into a face diagonal).
bool sameCell(const lattice::TolerantG6& x, const lattice::TolerantG6& y) {
  const double scale = 1e-4 * (x.A + x.B + x.C) / 3;
  const double dx[6] = {x.A - y.A, x.B - y.B, x.C - y.C, x.xi - y.xi, x.eta - y.eta, x.zeta - y.zeta};
  return std::all_of(std::begin(dx), std::end(dx), [&](double d) { return std::fabs(d) <= scale; });
}

std::string fixed4(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", x);
  return text;
}

std::string rows(const lattice::IntMatrix& m) {
  std::string s;
  for (int i = 0; i < 3; ++i) {
    s += i ? ", (" : "(";
    for (int j = 0; j < 3; ++j) {
      if (j) s += ' ';
      s += std::to_string(m.m[i][j]);
    }
    s += ")";
  }
  return s;
}

const char* latticeSystemOf(size_t rotations) {
  switch (rotations) {
    case 24:
      return "cubic";
    case 12:
      return "hexagonal";
    case 8:
      return "tetragonal";
    case 6:
      return "rhombohedral";
    case 4:
      return "orthorhombic";
    case 2:
      return "monoclinic";
    default:
      return "triclinic";
  }
}

const char* centringName(std::int32_t centring) {
  switch (centring) {
    case kCCentred:
      return "C-centred";
    case kBodyCentred:
      return "body-centred";
    default:
      return "all-face-centred";
  }
}


// The special conditions of the Niggli cell (International Tables A,
// 9.2.2) that a reduced form on one of their boundaries breaks, each in the
// cell's own terms: on a boundary (a right angle, a = b, b = c, ...) the
// Niggli cell is the one of the reduced cells there that meets the
// condition, and the exact single-precision comparisons can stop at
// another. Within epsilon, as the tolerant reduction compares.
std::string brokenConditionsOf(const lattice::TolerantG6& g, double epsilon) {
  const auto near = [&](double x, double y) { return std::fabs(x - y) <= epsilon; };
  const auto above = [&](double x, double y) { return x > y + epsilon; };
  std::string out;
  const auto add = [&](const std::string& text) {
    if (!out.empty()) out += "; ";
    out += text;
  };
  const double terms[3] = {g.xi, g.eta, g.zeta};
  const char* angles[3] = {"alpha", "beta", "gamma"};
  std::string right, acute;
  for (int i = 0; i < 3; ++i) {
    if (near(terms[i], 0)) right += std::string(right.empty() ? "" : " and ") + angles[i];
    else if (terms[i] > 0) acute += std::string(acute.empty() ? "" : " and ") + angles[i];
  }
  if (!right.empty() && !acute.empty())
    add("with " + right + " at 90 degrees the Niggli cell has no acute angle, but " + acute +
        " is acute, as the single-precision cosine of 90 degrees, -4.4e-8, is not 0");
  if (near(g.A, g.B) && above(std::fabs(g.xi), std::fabs(g.eta)))
    add("with a = b the Niggli cell has |cos alpha| <= |cos beta|, which these angles do not");
  if (near(g.B, g.C) && above(std::fabs(g.eta), std::fabs(g.zeta)))
    add("with b = c the Niggli cell has |cos beta| <= |cos gamma|, which these angles do not");
  if (near(g.xi, g.B) && above(g.zeta, 2 * g.eta)) add("with 2bc cos alpha = b^2 the Niggli cell has zeta <= 2 eta");
  if (near(g.eta, g.A) && above(g.zeta, 2 * g.xi)) add("with 2ac cos beta = a^2 the Niggli cell has zeta <= 2 xi");
  if (near(g.zeta, g.A) && above(g.eta, 2 * g.xi)) add("with 2ab cos gamma = a^2 the Niggli cell has eta <= 2 xi");
  if (!near(g.xi, 0) && near(g.xi, -g.B) && !near(g.zeta, 0))
    add("with 2bc cos alpha = -b^2 the Niggli cell has gamma = 90");
  if (!near(g.eta, 0) && near(g.eta, -g.A) && !near(g.zeta, 0))
    add("with 2ac cos beta = -a^2 the Niggli cell has gamma = 90");
  if (!near(g.zeta, 0) && near(g.zeta, -g.A) && !near(g.eta, 0))
    add("with 2ab cos gamma = -a^2 the Niggli cell has beta = 90");
  if (near(g.A + g.B + g.xi + g.eta + g.zeta, 0) && above(2 * (g.A + g.eta) + g.zeta, 0))
    add("with |a + b + c| = c (a^2 + b^2 + 2bc cos alpha + 2ac cos beta + 2ab cos gamma = 0) the Niggli cell has "
        "2a^2 + 4ac cos beta + 2ab cos gamma <= 0");
  return out;
}

}  // namespace

std::optional<std::string> niggliNote(const UnitCell& primitive, const ReducedCell& printed) {
  const lattice::TolerantNiggliReduction fromPrimitive = lattice::tolerantNiggli(doubleCell(primitive));
  const bool closedLoop = printed.reduction.end == ReductionEnd::ClosedLoop;
  const lattice::TolerantG6 printedForm = lattice::g6Of(doubleCell(printed.cell));
  if (!closedLoop && sameCell(printedForm, fromPrimitive.form)) return std::nullopt;
  // The matrix from the printed cell: its own tolerant reduction, which
  // ends at the same Niggli cell.
  const lattice::TolerantNiggliReduction fromPrinted = lattice::tolerantNiggli(doubleCell(printed.cell));
  const lattice::TolerantCell& n = fromPrinted.cell;
  if (!fromPrimitive.converged || !fromPrinted.converged) return std::nullopt;
  std::string why;
  if (closedLoop) {
    why = "the printed NIGGLI UNIT CELL is the cell at which the reduction stopped after its 80 steps (THE "
          "CALCULATIONS ARE RUNNING IN CLOSED LOOP), and it need not be reduced";
  } else {
    const std::string broken = brokenConditionsOf(printedForm, lattice::niggliEpsilon(printedForm));
    why = "the printed NIGGLI UNIT CELL is a reduced cell of the same lattice but not its Niggli cell: its angles "
          "or lengths sit exactly on a boundary of the Niggli conditions, where the exact single-precision "
          "comparisons ended the reduction one step early";
    if (!broken.empty()) why += ": " + broken;
  }
  return why + ". To compare with tables or with other programs, use the Niggli cell a b c alpha beta gamma = " +
         fixed4(n.a) + " " + fixed4(n.b) + " " + fixed4(n.c) + " " + fixed4(n.alpha) + " " + fixed4(n.beta) + " " +
         fixed4(n.gamma) + ", whose axes are the rows " + rows(fromPrinted.fromInput) + " in the axes of the printed cell";
}

// The count of matrices with entries -1..1 that keep the Niggli cell
// within the errors, in double precision, is what the test on the reduced
// cell (matrix range 3) prints; only where it is the lattice's count does
// the note send the user there.
std::optional<std::string> countNote(std::int32_t printedCount, std::int32_t centring, std::int32_t range,
                                     bool onReducedCell, const UnitCell& input, const CellErrors& errors,
                                     const std::optional<lattice::BravaisLattice>& l) {
  const bool centred = centring == kCCentred || centring == kBodyCentred || centring == kFaceCentred;
  const lattice::TolerantErrors e{errors.a, errors.b, errors.c, errors.alpha, errors.beta, errors.gamma};
  if (!l) return std::nullopt;
  const int count = lattice::rotationOrderOf(l->type);
  if (count == printedCount) return std::nullopt;
  const int onNiggli = l->rotations.matchedWithinErrors;
  // The same test in double precision, on the cell it ran on: where it
  // counts otherwise, the single-precision rounding of the report's test,
  // not the lattice, made the difference.
  const int inDouble = onReducedCell ? onNiggli : lattice::cellPreservingCount(doubleCell(input), e, range);
  const bool rounding = inDouble != printedCount;
  std::string note = "the matrix test " + std::string(onReducedCell ? "on the reduced cell " : "") + "printed " +
                     std::to_string(printedCount) + " matri" + (printedCount == 1 ? "x" : "ces") +
                     ", but the lattice of this cell and centring is " + std::string(lattice::symbolOf(l->type)) +
                     " within the errors (its symmetrised cell lies within them), whose rotations number " +
                     std::to_string(count) + " (" + latticeSystemOf(static_cast<size_t>(count)) + "): ";
  if (rounding)
    note += "the test's single-precision rounding moves a rotated cell by more than errors this small allow "
            "(errors of 0, or below about 1e-5, on deck lines 11 and 12); errors of a few units of the last decimal "
            "to which the cell is known let it count them";
  else if (centred && !onReducedCell && onNiggli == count)
    note += "the test takes the " + std::string(centringName(centring)) +
            " axes as they stand, and so counts the rotations of the primitive lattice that they span, not those of "
            "the centred lattice";
  else if (!onReducedCell && onNiggli == count && printedCount < count)
    note += "the axes as entered are not reduced, and on them some of the lattice's rotations need entries beyond " +
            std::to_string(-range) + " to " + std::to_string(range);
  else
    note += "the test compares each rotated cell with the cell, so that two errors add up, where the lattice's "
            "symmetrised cell needs to lie within one; near a higher symmetry the two rules part";
  if (!rounding && !onReducedCell && onNiggli == count)
    note += "; a matrix range of 3 (deck line 7, column 70) runs the test on the reduced cell, which prints " +
            std::to_string(count);
  else
    note += "; cellan --lattice lists the lattices nearby, with their deviations and their misfits in units of the "
            "errors";
  return note;
}

std::optional<std::string> centringCodeNote(std::int32_t centring, bool reflectionListRan) {
  if (centring >= kPrimitive && centring <= kFaceCentred) return std::nullopt;
  return "line 16, column 70: the centring code " + std::to_string(centring) +
         " is none of 1 (P), 2 (C), 3 (I) and 4 (F), and the cell is taken as primitive: " +
         (reflectionListRan
              ? "the reflection list applies no centring rule and names no centring, and the sections after it take "
                "the code as 1, so that the primitive cell, where it is computed, is the cell itself under the "
                "identity matrix"
              : "where the primitive and Niggli cells are computed, no matrix and no primitive cell are printed and "
                "the reduction starts from the cell as entered") +
         ". An R lattice given on hexagonal axes a, c is entered as its primitive rhombohedral cell with centring 1: "
         "a_R = sqrt(3a^2 + c^2)/3, cos alpha_R = (2c^2 - 3a^2)/(2c^2 + 6a^2)";
}

}  // namespace cellan
