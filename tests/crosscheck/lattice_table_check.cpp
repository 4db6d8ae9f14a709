// Reads the table that lattice_crosscheck.py makes from cctbx, gemmi and
// spglib and holds the lattice module to it, row by row: the Niggli cell
// against each library (the one they agree on, or one of theirs where a
// nudge of about their tolerances splits them; the counts show where), the
// Niggli conditions on the result, the rotation group and its
// matrices against cctbx's lattice symmetry, the claim that a reduced
// cell's rotations have entries -1..1, the Bravais type (against spglib's
// too for the undistorted lattices), and the conventional cell against
// cctbx's reference setting (best cell) within the errors.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cellan/lattice/bravais.hpp"

using namespace cellan::lattice;

namespace {

struct Row {
  std::string label;
  int centring = 1;
  TolerantCell cell;
  TolerantErrors errors;
  std::array<TolerantCell, 3> niggli;  // cctbx, gemmi, spglib
  int order = 0, largestEntry = 0;
  std::string symbol, spglibSymbol;  // spglib's "-" where it was not asked
  TolerantCell conventional;
  std::vector<IntMatrix> rotations;
};

TolerantCell readCell(std::istream& in) {
  TolerantCell c;
  in >> c.a >> c.b >> c.c >> c.alpha >> c.beta >> c.gamma;
  return c;
}

bool readRow(const std::string& line, Row& row) {
  std::istringstream in(line);
  in >> row.label >> row.centring;
  row.cell = readCell(in);
  auto& e = row.errors;
  in >> e.a >> e.b >> e.c >> e.alpha >> e.beta >> e.gamma;
  for (auto& n : row.niggli) n = readCell(in);
  in >> row.order >> row.largestEntry >> row.symbol >> row.spglibSymbol;
  row.conventional = readCell(in);
  int count = 0;
  in >> count;
  row.rotations.assign(count, IntMatrix{});
  for (auto& r : row.rotations)
    for (auto& line3 : r.m)
      for (int& x : line3) in >> x;
  return static_cast<bool>(in);
}

// The libraries print the same lattice's Niggli cell to about 1e-10; two
// different reduced cells of one lattice (a boundary taken on the other
// side) differ by whole degrees.
bool close(const TolerantCell& x, const TolerantCell& y) {
  const double l = 1e-4, a = 1e-3;
  return std::abs(x.a - y.a) <= l && std::abs(x.b - y.b) <= l && std::abs(x.c - y.c) <= l &&
         std::abs(x.alpha - y.alpha) <= a && std::abs(x.beta - y.beta) <= a && std::abs(x.gamma - y.gamma) <= a;
}

bool withinErrors(const TolerantCell& x, const TolerantCell& y, const TolerantErrors& e) {
  return std::abs(x.a - y.a) <= e.a && std::abs(x.b - y.b) <= e.b && std::abs(x.c - y.c) <= e.c &&
         std::abs(x.alpha - y.alpha) <= e.alpha && std::abs(x.beta - y.beta) <= e.beta &&
         std::abs(x.gamma - y.gamma) <= e.gamma;
}

std::string show(const TolerantCell& c) {
  char text[160];
  std::snprintf(text, sizeof text, "(%.5f %.5f %.5f %.4f %.4f %.4f)", c.a, c.b, c.c, c.alpha, c.beta, c.gamma);
  return text;
}

bool sameSet(std::vector<IntMatrix> x, std::vector<IntMatrix> y) {
  const auto less = [](const IntMatrix& p, const IntMatrix& q) { return p.m < q.m; };
  std::sort(x.begin(), x.end(), less);
  std::sort(y.begin(), y.end(), less);
  return x == y;
}

struct Tally {
  int rows = 0, niggliAgree[3] = {0, 0, 0}, librariesSplit = 0, typeAgree = 0, conventionalAgree = 0,
      groupAgree = 0, spglibTypes = 0, spglibTypeAgree = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s TABLE\n", argv[0]);
    return 2;
  }
  std::ifstream table(argv[1]);
  std::vector<std::string> problems;
  std::map<std::string, Tally> byKind;
  std::map<std::string, int> byType;  // rows per Bravais type as cctbx names it
  Tally all;
  std::string line;
  int checked = 0;
  while (std::getline(table, line)) {
    if (line.empty()) continue;
    Row row;
    if (!readRow(line, row)) {
      problems.push_back("unreadable row: " + line.substr(0, 80));
      continue;
    }
    ++checked;
    const std::string where = row.label + " " + show(row.cell) + " centring " + std::to_string(row.centring);
    const auto complain = [&](const std::string& what) { problems.push_back(where + ": " + what); };
    const std::optional<BravaisLattice> found =
        bravaisLatticeOf(row.cell, *cellan::centringOfCode(row.centring), row.errors);
    if (!found) {
      complain("no lattice");
      continue;
    }
    const BravaisLattice& got = *found;
    const std::string kind = row.label.substr(row.label.find('/') + 1);
    for (Tally* t : {&all, &byKind[kind]}) ++t->rows;
    ++byType[row.symbol];

    bool agrees[3];
    for (int i = 0; i < 3; ++i) agrees[i] = close(got.niggli.cell, row.niggli[i]);
    // Where the three agree, so must the module. A nudge off a boundary of
    // about the size of the tolerances splits them: gemmi and spglib, with
    // smaller tolerances than cctbx's, may take the other side of the
    // boundary, and a term within a tolerance of 0 lets a form count as
    // either sign type. The module's cell must then be one of theirs.
    const bool librariesAgree = close(row.niggli[0], row.niggli[1]) && close(row.niggli[0], row.niggli[2]);
    if (!librariesAgree)
      for (Tally* t : {&all, &byKind[kind]}) ++t->librariesSplit;
    for (Tally* t : {&all, &byKind[kind]})
      for (int i = 0; i < 3; ++i) t->niggliAgree[i] += agrees[i];
    if (librariesAgree ? !agrees[0] : !(agrees[0] || agrees[1] || agrees[2]))
      complain("Niggli cell " + show(got.niggli.cell) + ", libraries " + show(row.niggli[0]) + " " +
               show(row.niggli[1]) + " " + show(row.niggli[2]));
    if (!got.niggli.converged || !isNiggliReduced(got.niggli.form, got.niggli.epsilon))
      complain("the result is not Niggli reduced: " + show(got.niggli.cell));
    if (row.largestEntry > 1)
      complain("a rotation of the reduced cell has an entry " + std::to_string(row.largestEntry) +
               ": the candidates must reach -2..2");

    const int order = static_cast<int>(got.rotations.rotations.size());
    if (order != row.order)
      complain(std::to_string(order) + " rotations, cctbx " + std::to_string(row.order));
    else if (agrees[0] && !sameSet(got.rotations.rotations, row.rotations))
      complain("the rotations are not cctbx's");
    else
      for (Tally* t : {&all, &byKind[kind]}) ++t->groupAgree;
    if (symbolOf(got.type) != row.symbol)
      complain("type " + std::string(symbolOf(got.type)) + ", cctbx " + row.symbol);
    else
      for (Tally* t : {&all, &byKind[kind]}) ++t->typeAgree;
    if (row.spglibSymbol != "-") {
      const bool same = symbolOf(got.type) == row.spglibSymbol;
      for (Tally* t : {&all, &byKind[kind]}) ++t->spglibTypes, t->spglibTypeAgree += same;
      if (!same) complain("type " + std::string(symbolOf(got.type)) + ", spglib " + row.spglibSymbol);
    }
    // A conventional cell is symmetric only within the errors: an angle
    // within them of 90 degrees may lie on either side of it, the lengths
    // that the symmetry makes equal may differ within them.
    if (!withinErrors(got.conventional, row.conventional, row.errors))
      complain(std::string(symbolOf(got.type)) + " conventional cell " + show(got.conventional) + ", cctbx " +
               show(row.conventional));
    else
      for (Tally* t : {&all, &byKind[kind]}) ++t->conventionalAgree;
    if (!close(transformed(row.cell, got.conventionalFromInput), got.conventional))
      complain("the matrix from the input does not give the conventional cell");
  }
  for (const auto& [kind, t] : byKind)
    std::printf("%-12s %4d cells: Niggli cell agrees with cctbx %d, gemmi %d, spglib %d (libraries split %d); "
                "rotation group %d; Bravais type %d (spglib %d of %d); conventional cell %d\n",
                kind.c_str(), t.rows, t.niggliAgree[0], t.niggliAgree[1], t.niggliAgree[2], t.librariesSplit,
                t.groupAgree, t.typeAgree, t.spglibTypeAgree, t.spglibTypes, t.conventionalAgree);
  std::printf("cells per Bravais type:");
  for (const auto& [symbol, count] : byType) std::printf(" %s %d", symbol.c_str(), count);
  std::printf("\n");
  for (size_t i = 0; i < problems.size() && i < 40; ++i) std::printf("DISAGREEMENT: %s\n", problems[i].c_str());
  if (problems.size() > 40) std::printf("... and %zu more\n", problems.size() - 40);
  std::printf("lattice: %d cells checked, %zu disagreements\n", checked, problems.size());
  return problems.empty() && checked > 0 ? 0 : 1;
}
