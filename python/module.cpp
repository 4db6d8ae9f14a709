// The Python module `cellan`: the program's run on a deck in memory and the
// lattice of a cell, one cell or many. Every answer is the library's; the
// files of this folder only convert values and release the interpreter's
// lock around the library's calls.
#include "bindings.hpp"

PYBIND11_MODULE(cellan, m) {
  m.doc() = R"(Unit-cell analysis: the cellan program's run and its lattice answer in Python.

run_deck(deck)        runs a deck as the program does and returns its report
                      bytes, console text, notes, diagnostic, JSON summary
                      (parsed) and exit status.
lattice(cell)         the Bravais lattice of one cell (a, b, c in angstrom,
                      alpha, beta, gamma in degrees) within its errors: type,
                      crystal family, rotation count, conventional cell with
                      its matrix, Niggli cell with its matrix.
lattice_many(cells)   the same for an (N, 6) array of cells, on all cores,
                      as arrays; an invalid cell gives an error for its row.

Errors: ValueError for a bad cell, a bad argument or (run_deck(check=True))
a failed run, with the program's message; OSError when run_deck is given a
file it cannot read. Default errors of lattice() and lattice_many(): 0.1 %
of each length and 0.1 degree on each angle.

Example:
    >>> import cellan
    >>> cellan.lattice((3.6149,) * 3 + (90,) * 3, centring="F").bravais_type
    'cF'
)";
  m.attr("__version__") = CELLAN_VERSION;
  cellan::python::defineRunDeck(m);
  cellan::python::defineLattice(m);
  cellan::python::defineLatticeMany(m);
}
