// lattice: the Bravais lattice of one cell (cellan::latticeOfCell), and the
// Lattice value it returns.
#include <array>
#include <string>

#include "bindings.hpp"
#include "lattice_values.hpp"

namespace cellan::python {

CellParameters sixNumbers(py::handle values, const char* what) {
  // Both pass the sequence test below, and the items of bytes are integers: b"abcdef" would be
  // read as the cell 97, 98, 99, 100, 101, 102.
  if (py::isinstance<py::str>(values) || py::isinstance<py::bytes>(values))
    throw py::type_error(std::string(what) + ": six numbers are needed, not a string");
  if (!PySequence_Check(values.ptr()))
    throw py::type_error(std::string(what) + ": six numbers are needed (a sequence)");
  py::sequence sequence = py::reinterpret_borrow<py::sequence>(values);
  const size_t n = py::len(sequence);
  if (n != 6)
    throw py::value_error(std::string(what) + ": six numbers are needed (a, b, c in angstrom, alpha, beta, gamma in "
                          "degrees), got " + std::to_string(n));
  CellParameters out;
  for (size_t i = 0; i < 6; ++i) {
    const double x = PyFloat_AsDouble(sequence[i].ptr());
    // PyFloat_AsDouble returns -1.0 on failure, which is also a possible value, so the error
    // indicator decides; the item's own Python exception is passed on as it is.
    if (x == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    out[i] = x;
  }
  return out;
}

int centringCode(py::handle letter) {
  if (py::isinstance<py::str>(letter)) {
    const std::string text = letter.cast<std::string>();
    if (const std::optional<int> code = centringCodeOf(text)) return *code;
    // With a = 3 and c^2 = 54 the formulas give a_R = sqrt(27 + 54)/3 = 3 and cos alpha_R = (108 -
    // 27)/(108 + 54) = 0.5, an angle of 60 degrees.
    throw py::value_error("centring: '" + text + "' is none of P, C, I and F. An R lattice given on hexagonal axes "
                          "a, c is entered as its primitive rhombohedral cell with centring P: a_R = sqrt(3a^2 + "
                          "c^2)/3, cos alpha_R = (2c^2 - 3a^2)/(2c^2 + 6a^2)");
  }
  throw py::type_error("centring: one of the letters P, C, I and F");
}

py::tuple cellTuple(const CellParameters& c) { return py::make_tuple(c[0], c[1], c[2], c[3], c[4], c[5]); }

namespace {

// Fraction(n, d). A Fraction is immutable, so one object can stand for its
// value wherever it appears; the entries of the lattice's matrices are
// small (-8 to 8 over 1, 2 or 4 for the most part), and those are made once
// and shared: making a Fraction runs its Python constructor, and the nine
// of each matrix were most of the time of reading a Lattice's candidates.
py::object fractionOf(int n, int d) {
  // Kept for the life of the process (a static py::object would be released
  // after the interpreter has finalised).
  static const py::handle fraction = py::object(py::module_::import("fractions").attr("Fraction")).release();
  constexpr int kLargest = 16, kDenominators = 4;
  static std::array<std::array<PyObject*, 2 * kLargest + 1>, kDenominators> shared{};
  // Values outside the table get a Fraction of their own; the test also keeps the indices below in
  // range.
  if (n < -kLargest || n > kLargest || d < 1 || d > kDenominators) return fraction(n, d);
  // For -3/2 the slot is [1][13]: 2 - 1, and -3 + 16. The reference lets the next line fill the
  // table itself.
  PyObject*& kept = shared[static_cast<size_t>(d - 1)][static_cast<size_t>(n + kLargest)];
  // release() hands the reference to the table, which does not give it up, so the object outlives
  // its first caller. Slots go by the pair as given: 2/4 and 1/2 are equal Fractions in two slots.
  if (!kept) kept = fraction(n, d).release().ptr();
  // Borrowing adds a reference for the caller; handing out the table's own would let the object be
  // freed while the slot still points to it.
  return py::reinterpret_borrow<py::object>(kept);
}

}  // namespace

// The matrix has one denominator for its nine integers: numerators 1, 1, 0 over 2 become the row
// 1/2, 1/2, 0. The interpreter's lock must be held, as fractionOf may run Python code.
py::tuple matrixTuple(const AxesMatrix& m) {
  py::tuple rows(3);
  for (int i = 0; i < 3; ++i) {
    py::tuple row(3);
    for (int j = 0; j < 3; ++j) row[j] = fractionOf(m.numerator[i][j], m.denominator);
    rows[i] = row;
  }
  return rows;
}

// Keeps the cell, errors and code beside the answer because candidatesOf repeats the call with
// them later. No Python object is touched, so latticeOf and the threads of lattice_many call it
// with the interpreter's lock released.
Lattice latticeAnswer(const CellParameters& cell, const CellParameters& errors, int centringCode) {
  return {latticeOfCell(cell, errors, centringCode, CandidateList::Omitted), cell, errors, centringCode};
}

namespace {

// Works in three steps: the arguments are converted with the lock held, the lattice is found
// without it, and a refusal is raised once it is held again.
Lattice latticeOf(const py::object& cell, const py::object& errors, const py::object& centring) {
  const CellParameters c = sixNumbers(cell, "cell");
  const CellParameters e = errors.is_none() ? defaultLatticeErrors(c) : sixNumbers(errors, "errors");
  const int code = centringCode(centring);
  Lattice out;
  {
    // Up to the closing brace only C++ values may be used. The guards are destroyed in reverse
    // order, so the floating-point environment is restored before the lock is taken back.
    py::gil_scoped_release unlocked;
    DefaultFloatingPoint defaults;
    out = latticeAnswer(c, e, code);
  }
  // A refused cell comes back as text in answer.error, not as an exception. Raising here means
  // that a Lattice returned to Python holds an answer, so its properties need no check.
  if (!out.answer.error.empty()) throw py::value_error(out.answer.error);
  return out;
}

// The candidates of a lattice, listed by the same call with them asked for.
const std::vector<LatticeNeighbour>& candidatesOf(Lattice& l) {
  if (!l.answer.candidates) {
    // The result goes to a local because other Python threads may hold the same Lattice, which is
    // written only with the lock held.
    LatticeAnswer listed;
    {
      py::gil_scoped_release unlocked;
      DefaultFloatingPoint defaults;
      listed = latticeOfCell(l.cell, l.errors, l.centringCode);
    }
    // Another thread may have listed them while the lock was released: the
    // first list stays, as a caller may be reading it.
    if (!l.answer.candidates) l.answer.candidates = std::move(listed.candidates);
  }
  return *l.answer.candidates;
}

}  // namespace

void defineLattice(py::module_& m) {
  // The names come from the library's own tables in their order, so that type_code, and the
  // family_code of lattice_many, index these tuples directly.
  py::tuple types(bravaisTypeSymbols().size());
  for (size_t i = 0; i < types.size(); ++i) types[i] = py::str(std::string(bravaisTypeSymbols()[i]));
  m.attr("BRAVAIS_TYPES") = types;
  py::tuple families(crystalFamilyNames().size());
  for (size_t i = 0; i < families.size(); ++i) families[i] = py::str(std::string(crystalFamilyNames()[i]));
  m.attr("CRYSTAL_FAMILIES") = families;

  // No constructor is bound, so Python code gets a Lattice from lattice or lattice_many. The cell
  // and matrix properties build new tuples from the C++ answer at each read.
  py::class_<Lattice>(m, "Lattice",
                            "The Bravais lattice of a cell within its errors, as the JSON summary's 'lattice' member "
                            "holds it. Cells are (a, b, c, alpha, beta, gamma) in angstrom and degrees; a matrix is "
                            "three rows of fractions.Fraction, row i the new axis i in the axes as entered.")
      .def_property_readonly("bravais_type", [](const Lattice& l) { return std::string(l.answer.bravaisType); },
                             "str: 'aP', 'mP', 'mC', 'oP', 'oC', 'oI', 'oF', 'tP', 'tI', 'hP', 'hR', 'cP', 'cI' or 'cF'")
      .def_property_readonly("type_code", [](const Lattice& l) { return l.answer.typeCode; }, "int: the index of bravais_type in BRAVAIS_TYPES")
      .def_property_readonly("crystal_family", [](const Lattice& l) { return std::string(l.answer.crystalFamily); },
                             "str: 'triclinic', 'monoclinic', 'orthorhombic', 'tetragonal', 'hexagonal' (hP and hR) "
                             "or 'cubic'")
      .def_property_readonly("rotation_count", [](const Lattice& l) { return l.answer.rotationCount; },
                    "int: the proper rotations of the lattice: 1, 2, 4, 6 (hR), 8, 12 (hP) or 24")
      .def_property_readonly("conventional_cell", [](const Lattice& l) { return cellTuple(l.answer.conventionalCell); },
                             "tuple of 6 floats: the measured cell on the conventional axes of the standard setting")
      .def_property_readonly("conventional_from_input",
                             [](const Lattice& l) { return matrixTuple(l.answer.conventionalFromInput); },
                             "3x3 tuple of Fraction: the conventional axes in the axes as entered (with the centring "
                             "given, not its primitive cell)")
      .def_property_readonly(
          "symmetrised_cell",
          [](const Lattice& l) -> py::object {
            return l.answer.symmetrisedCell ? py::object(cellTuple(*l.answer.symmetrisedCell)) : py::none();
          },
          "tuple of 6 floats: the conventional cell with the lattice's equal lengths and fixed angles imposed")
      .def_property_readonly("niggli_cell", [](const Lattice& l) { return cellTuple(l.answer.niggliCell); },
                             "tuple of 6 floats: the Niggli reduced cell of the primitive lattice")
      .def_property_readonly("niggli_from_input", [](const Lattice& l) { return matrixTuple(l.answer.niggliFromInput); },
                             "3x3 tuple of Fraction: the Niggli axes in the axes as entered")
      .def_property_readonly(
          "candidates",
          [](Lattice& l) {
            // The list and its dicts are new at each read, so a caller who changes them leaves the
            // stored candidates as they were. The getter takes a non-const Lattice since
            // candidatesOf may fill it in.
            py::list out;
            for (const LatticeNeighbour& n : candidatesOf(l)) {
              py::dict row;
              row["bravais_type"] = std::string(n.bravaisType);
              row["deviation"] = n.deviation;
              row["misfit"] = n.misfit;
              row["within_errors"] = n.withinErrors;
              row["symmetrised_cell"] = cellTuple(n.symmetrisedCell);
              row["conventional_from_input"] = matrixTuple(n.conventionalFromInput);
              out.append(row);
            }
            return out;
          },
          "list of dict: the Bravais types within 3 degrees of the cell, highest symmetry first (listed when "
          "first read)")
      .def("__repr__", [](const Lattice& l) {
        std::string text = "cellan.Lattice(bravais_type='" + std::string(l.answer.bravaisType) + "', conventional_cell=(";
        // Python's own repr of a float gives the shortest digits that read back to the same value:
        // 3.6149, where std::to_string would give 3.614900.
        for (int i = 0; i < 6; ++i)
          text += (i ? ", " : "") + std::string(py::repr(py::float_(l.answer.conventionalCell[i])));
        return text + "))";
      });

  m.def("lattice", &latticeOf, py::arg("cell"), py::arg("errors") = py::none(), py::arg("centring") = "P",
        R"(The Bravais lattice of one cell within its errors: a Lattice.

cell      six numbers: a, b, c in angstrom, alpha, beta, gamma in degrees,
          of the cell with the given centring.
errors    six numbers, the tolerances of a, b, c (angstrom) and of the
          angles (degrees); None for 0.1 % of each length and 0.1 degree.
centring  'P', 'C', 'I' or 'F', the deck's centring.

The numbers are taken as given, in double precision. The answer is the one
the program's JSON summary gives for a deck holding the same numbers (a deck
stores them in single precision: pass numpy.float32 values to match it).

Raises ValueError for a sequence of another length than six, a number that
is not finite, a cell the program rejects (an axis shorter than 1 angstrom,
an angle outside 10 to 170 degrees), a negative error, another centring, or
a cell with no lattice (flat, or errors that admit no lattice's rotations).)");
}

}  // namespace cellan::python
