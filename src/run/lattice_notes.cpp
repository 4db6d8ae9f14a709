#include "cellan/lattice_notes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cellan/lattice/bravais.hpp"
#include "cellan/lattice/niggli.hpp"

namespace cellan {
namespace {

lattice::Cell doubleCell(const UnitCell& c) { return {c.a, c.b, c.c, c.alpha, c.beta, c.gamma}; }

// Two metrics of one lattice describe the same cell when their G6 elements
// agree to 1e-4 of the mean squared axis: far above the single-precision
// rounding of the printed cell (about 1e-6), far below the distance to any
// other reduced cell of the lattice (a boundary turns an angle into its
// supplement, or an axis into a face diagonal).
bool sameCell(const lattice::G6& x, const lattice::G6& y) {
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

}  // namespace

std::optional<std::string> niggliNote(const UnitCell& primitive, const ReducedCell& printed) {
  const lattice::NiggliReduction fromPrimitive = lattice::tolerantNiggli(doubleCell(primitive));
  const bool closedLoop = printed.reduction.end == ReductionEnd::ClosedLoop;
  if (!closedLoop && sameCell(lattice::g6Of(doubleCell(printed.cell)), fromPrimitive.form)) return std::nullopt;
  // The matrix from the printed cell: its own tolerant reduction, which
  // ends at the same Niggli cell.
  const lattice::NiggliReduction fromPrinted = lattice::tolerantNiggli(doubleCell(printed.cell));
  const lattice::Cell& n = fromPrinted.cell;
  if (!fromPrimitive.converged || !fromPrinted.converged) return std::nullopt;
  return std::string(closedLoop ? "the printed NIGGLI UNIT CELL is the last cell of a reduction stopped at its "
                                  "step limit, not the Niggli cell"
                                : "the printed NIGGLI UNIT CELL is another reduced cell of the same lattice: it lies "
                                  "on a boundary of the Niggli conditions, where the exact comparisons stop early") +
         "; the Niggli cell is a b c alpha beta gamma = " + fixed4(n.a) + " " + fixed4(n.b) + " " + fixed4(n.c) +
         " " + fixed4(n.alpha) + " " + fixed4(n.beta) + " " + fixed4(n.gamma) +
         ", whose axes are the rows " + rows(fromPrinted.fromInput) + " in the axes of the printed cell";
}

std::optional<std::string> countNote(std::int32_t printedCount, std::int32_t centring, const UnitCell& input,
                                     const CellErrors& errors) {
  if (centring != kCCentred && centring != kBodyCentred && centring != kFaceCentred) return std::nullopt;
  const lattice::ParameterErrors e{errors.a, errors.b, errors.c, errors.alpha, errors.beta, errors.gamma};
  const std::optional<lattice::BravaisLattice> l =
      lattice::bravaisLatticeOf(doubleCell(input), static_cast<lattice::Centring>(centring), e);
  if (!l) return std::nullopt;
  const size_t count = l->rotations.rotations.size();
  if (count == static_cast<size_t>(printedCount)) return std::nullopt;
  return "the " + std::to_string(printedCount) + " matrices are those of the primitive lattice spanned by the " +
         centringName(centring) + " axes; the centred lattice has " + std::to_string(count) + " (" +
         latticeSystemOf(count) + "); a matrix range of 3 runs the test on the reduced cell";
}

}  // namespace cellan
