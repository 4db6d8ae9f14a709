// lattice_many: the lattice of many cells (cellan::latticeOfCell on each),
// on several threads with the interpreter's lock released.
#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bindings.hpp"
#include "lattice_values.hpp"

namespace cellan::python {
namespace {

using Rows = py::array_t<double, py::array::c_style | py::array::forcecast>;

// An (N, 6) array of numbers from an array or a sequence of six-tuples;
// `what` names the argument in the ValueError of another shape.
Rows table(py::handle values, const char* what) {
  // ensure returns an empty handle when the values cannot become doubles. forcecast lets integers
  // and single precision in, and c_style puts the six numbers of a row side by side, as the 6 * i
  // offsets of latticeMany need.
  Rows rows = Rows::ensure(values);
  if (!rows) {
    PyErr_Clear();
    throw py::type_error(std::string(what) + ": an (N, 6) array of numbers, or a sequence of six-tuples");
  }
  // An empty list converts to shape (0,), which says nothing of columns; it is taken as no cells,
  // not as a wrong shape.
  if (rows.ndim() == 1 && rows.shape(0) == 0) return Rows(std::vector<py::ssize_t>{0, 6});
  if (rows.ndim() != 2 || rows.shape(1) != 6) {
    // Appended piece by piece (no -Wstringop-overflow false positive from GCC 12).
    std::string message = what;
    message += ": an (N, 6) array is needed (a, b, c, alpha, beta, gamma a row), got shape (";
    for (py::ssize_t i = 0; i < rows.ndim(); ++i) {
      if (i) message += ", ";
      message += std::to_string(rows.shape(i));
    }
    message += rows.ndim() == 1 ? ",)" : ")";
    throw py::value_error(message);
  }
  return rows;
}

CellParameters row(const double* at) { return {at[0], at[1], at[2], at[3], at[4], at[5]}; }

// Runs `work(i)` for i in [0, n) on `threads` threads, in chunks taken in
// turn, so that slow rows do not leave threads idle. The first exception of
// any thread (out of memory) stops them all and is rethrown here.
template <typename Work>
void inParallel(size_t n, unsigned threads, Work work) {
  // With n = 100 the chunks start at 0 and 64, and the second stops at 99; the next fetch gives
  // 128 and ends that thread.
  constexpr size_t kChunk = 64;
  std::atomic<size_t> next{0};
  std::exception_ptr failure;
  std::mutex failureLock;
  auto worker = [&] {
    // The floating-point environment belongs to a thread, so each worker sets and restores its
    // own, the calling thread included.
    DefaultFloatingPoint defaults;
    try {
      for (size_t begin; (begin = next.fetch_add(kChunk)) < n;)
        for (size_t i = begin; i < std::min(n, begin + kChunk); ++i) work(i);
    } catch (...) {
      // Moves the counter to the end so that no thread takes another chunk; those already taken by
      // other threads are still worked through. The lock then keeps the first exception recorded
      // and drops later ones.
      next = n;
      const std::lock_guard<std::mutex> lock(failureLock);
      if (!failure) failure = std::current_exception();
    }
  };
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread works too: a count of 4 starts 3 threads, and a count
  // of 1 starts none.
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  // The workers refer to this function's locals, so they must end before it returns; after the
  // joins, failure can be read without its lock.
  for (std::thread& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
}

template <typename T>
py::array_t<T> filled(std::vector<py::ssize_t> shape, T value) {
  // A new array's memory is not set, and a refused row is not written later, so the value given
  // here is what Python sees for it.
  py::array_t<T> out(shape);
  std::fill(out.mutable_data(), out.mutable_data() + out.size(), value);
  return out;
}

// Reads the arguments into C++ values with the interpreter's lock held, answers the rows without
// it, then builds the Python result with it held again. Bad arguments raise for the whole call; a
// refused cell affects its own row only.
py::object latticeMany(const py::object& cells, const py::object& errors, const py::object& centrings, int threads,
                       bool asList) {
  if (threads < 0) throw py::value_error("threads: 0 for every core, or a positive count");
  const Rows cellRows = table(cells, "cells");
  const size_t n = static_cast<size_t>(cellRows.shape(0));
  // Errors: none (the defaults), six for every row, or one row each.
  std::optional<Rows> errorRows;
  bool errorsEach = false;
  if (!errors.is_none()) {
    Rows e = Rows::ensure(errors);
    if (e && e.ndim() == 1) {
      // Wrapped as a table of one row so that table checks its length too: five numbers give shape
      // (1, 5) and a ValueError.
      errorRows = table(py::make_tuple(errors), "errors");
    } else {
      errorRows = table(errors, "errors");
      errorsEach = true;
      if (static_cast<size_t>(errorRows->shape(0)) != n)
        throw py::value_error("errors: one row for every cell (" + std::to_string(n) + "), got " +
                              std::to_string(errorRows->shape(0)));
    }
  }
  // Centrings: none (P), one letter for all, or one letter each.
  std::vector<int> codes(n, 1);
  if (py::isinstance<py::str>(centrings)) {
    std::fill(codes.begin(), codes.end(), centringCode(centrings));
  } else if (!centrings.is_none()) {
    py::sequence letters = py::reinterpret_borrow<py::sequence>(centrings);
    if (py::len(letters) != n)
      throw py::value_error("centrings: one letter for every cell (" + std::to_string(n) + "), got " +
                            std::to_string(py::len(letters)));
    // Letters are Python objects, so they are turned into codes before the lock is released, and a
    // wrong one stops the call before any cell is answered.
    for (size_t i = 0; i < n; ++i) codes[i] = centringCode(letters[i]);
  }

  const double* c = cellRows.data();
  const double* e = errorRows ? errorRows->data() : nullptr;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // No more threads than rows, and at least one: 3 cells on 8 cores give 3, and no cells give 1.
  const unsigned count =
      static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(n, threads == 0 ? cores : unsigned(threads))));
  // Neither the arrays nor a Lattice before its candidates are read need
  // the candidates.
  auto answer = [&](size_t i) {
    const CellParameters cell = row(c + 6 * i);
    // Without errors each cell has its own defaults. A single row of errors is read at offset 0
    // for every cell, a full table at 6 * i, so cell 2 starts at offset 12.
    const CellParameters err = !e ? defaultLatticeErrors(cell) : row(e + (errorsEach ? 6 * i : 0));
    return latticeAnswer(cell, err, codes[i]);
  };

  if (asList) {
    std::vector<Lattice> answers(n);
    {
      py::gil_scoped_release unlocked;
      // Each index writes its own element of a vector sized beforehand, so no lock is needed and
      // the list keeps the order of the cells.
      inParallel(n, count, [&](size_t i) { answers[i] = answer(i); });
    }
    py::list out;
    for (Lattice& a : answers) {
      // Calling the exception type makes an instance without raising it, so item i still stands
      // for cell i.
      if (a.answer.error.empty())
        out.append(py::cast(std::move(a)));
      else
        out.append(py::reinterpret_borrow<py::object>(PyExc_ValueError)(a.answer.error));
    }
    return out;
  }

  // The arrays are made first and filled by the threads, row by row, so that
  // no answer is kept beside them.
  const auto N = static_cast<py::ssize_t>(n);
  auto valid = filled<bool>({N}, false);
  auto typeCode = filled<std::int8_t>({N}, -1);
  auto familyCode = filled<std::int8_t>({N}, -1);
  auto rotations = filled<std::int32_t>({N}, 0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  auto conventional = filled<double>({N, 6}, nan);
  auto symmetrised = filled<double>({N, 6}, nan);
  auto conventionalAxes = filled<std::int32_t>({N, 3, 3}, 0);
  auto conventionalDenominator = filled<std::int32_t>({N}, 0);
  auto niggli = filled<double>({N, 6}, nan);
  auto niggliAxes = filled<std::int32_t>({N, 3, 3}, 0);
  auto niggliDenominator = filled<std::int32_t>({N}, 0);
  // Plain pointers, taken while the lock is held, so that the threads touch no Python object. The
  // initialisers go by position: exchanging two of one type would compile and swap their columns.
  struct Columns {
    bool* valid;
    std::int8_t *type, *family;
    std::int32_t* rotations;
    double *conventional, *symmetrised, *niggli;
    std::int32_t *conventionalAxes, *conventionalDenominator, *niggliAxes, *niggliDenominator;
  } to{valid.mutable_data(),
       typeCode.mutable_data(),
       familyCode.mutable_data(),
       rotations.mutable_data(),
       conventional.mutable_data(),
       symmetrised.mutable_data(),
       niggli.mutable_data(),
       conventionalAxes.mutable_data(),
       conventionalDenominator.mutable_data(),
       niggliAxes.mutable_data(),
       niggliDenominator.mutable_data()};
  std::vector<std::pair<size_t, std::string>> refused;
  std::mutex refusedLock;
  auto putAxes = [](std::int32_t* axes, std::int32_t& denominator, const AxesMatrix& m) {
    // Row by row, as the array's C order has it: row 1, column 2 goes to place 5.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) axes[3 * i + j] = m.numerator[i][j];
    denominator = m.denominator;
  };
  {
    py::gil_scoped_release unlocked;
    inParallel(n, count, [&](size_t i) {
      LatticeAnswer a = std::move(answer(i).answer);
      if (!a.error.empty()) {
        // The list of refused rows is shared by all the threads, hence the lock; the return leaves
        // the row's columns at their fill values.
        const std::lock_guard<std::mutex> lock(refusedLock);
        refused.emplace_back(i, std::move(a.error));
        return;
      }
      to.valid[i] = true;
      to.type[i] = static_cast<std::int8_t>(a.typeCode);
      to.family[i] = static_cast<std::int8_t>(a.familyCode);
      to.rotations[i] = a.rotationCount;
      std::copy(a.conventionalCell.begin(), a.conventionalCell.end(), to.conventional + 6 * i);
      // When it is unset, the row stays NaN although valid is true.
      if (a.symmetrisedCell) std::copy(a.symmetrisedCell->begin(), a.symmetrisedCell->end(), to.symmetrised + 6 * i);
      std::copy(a.niggliCell.begin(), a.niggliCell.end(), to.niggli + 6 * i);
      putAxes(to.conventionalAxes + 9 * i, to.conventionalDenominator[i], a.conventionalFromInput);
      putAxes(to.niggliAxes + 9 * i, to.niggliDenominator[i], a.niggliFromInput);
    });
  }
  // Threads meet refused rows in no fixed order; sorting by row index makes the dict's order the
  // same on every run.
  std::sort(refused.begin(), refused.end());
  py::dict rowErrors;
  for (const auto& [i, message] : refused) rowErrors[py::int_(i)] = message;
  py::dict out;
  out["valid"] = valid;
  out["type_code"] = typeCode;
  out["family_code"] = familyCode;
  out["rotation_count"] = rotations;
  out["conventional_cell"] = conventional;
  out["conventional_from_input"] = conventionalAxes;
  out["conventional_denominator"] = conventionalDenominator;
  out["symmetrised_cell"] = symmetrised;
  out["niggli_cell"] = niggli;
  out["niggli_from_input"] = niggliAxes;
  out["niggli_denominator"] = niggliDenominator;
  // The candidates, a list of rows each, are in the Lattice of as_list.
  out["errors"] = rowErrors;
  return out;
}

}  // namespace

// as_list follows kw_only, so it has to be named in the call. Its answered items are cast through
// the Lattice class that defineLattice registers.
void defineLatticeMany(py::module_& m) {
  m.def("lattice_many", &latticeMany, py::arg("cells"), py::arg("errors") = py::none(),
        py::arg("centrings") = py::none(), py::arg("threads") = 0, py::kw_only(), py::arg("as_list") = false,
        R"(The Bravais lattices of many cells: lattice() on each row, on several threads.

cells      an (N, 6) array of numbers, or a sequence of six-tuples.
errors     None (0.1 % of each length, 0.1 degree, for every row), six
           numbers for every row, or an (N, 6) array.
centrings  None (P for every row), one letter for every row, or a sequence
           of N letters 'P', 'C', 'I', 'F'.
threads    0 for every core of the machine, or a count. The interpreter's
           lock is released while the rows are answered.
as_list    False: a dict of arrays, row i answering cell i:
             valid                     (N,) bool
             type_code                 (N,) int8, index into BRAVAIS_TYPES, -1 for an invalid row
             family_code               (N,) int8, index into CRYSTAL_FAMILIES, -1 for an invalid row
             rotation_count            (N,) int32
             conventional_cell         (N, 6) float64 (NaN for an invalid row)
             conventional_from_input   (N, 3, 3) int32 numerators
             conventional_denominator  (N,) int32
             symmetrised_cell          (N, 6) float64, the conventional cell symmetrised
             niggli_cell               (N, 6) float64
             niggli_from_input         (N, 3, 3) int32 numerators
             niggli_denominator        (N,) int32
             errors                    dict: row index -> the ValueError message of lattice()
           True: a list of N items, each a Lattice or, for an invalid row,
           the ValueError that lattice() would raise (not raised).

A row whose cell lattice() refuses gives its message in `errors` (or its
ValueError in the list); the other rows are answered. An array of another
shape, or a centring other than P, C, I and F, raises ValueError for the
whole call.)");
}

}  // namespace cellan::python
