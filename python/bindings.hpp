// What the files of the Python module share: the parts each one defines,
// and the conversions between Python values and the library's.
#pragma once

#include <pybind11/pybind11.h>

#include <cfenv>

#include "cellan/lattice_answer.hpp"

namespace cellan::python {

namespace py = pybind11;

void defineRunDeck(py::module_& m);
void defineLattice(py::module_& m);
void defineLatticeMany(py::module_& m);

// The library's numbers depend on the rounding of every operation: within
// a call, the floating-point environment is the one a program starts with
// (round to nearest, the x87 at its 64-bit significand, no flushing of
// subnormals to zero), whatever another extension of the interpreter set.
class DefaultFloatingPoint {
 public:
  DefaultFloatingPoint() {
    std::fegetenv(&saved_);
    std::fesetenv(FE_DFL_ENV);
  }
  ~DefaultFloatingPoint() { std::fesetenv(&saved_); }
  DefaultFloatingPoint(const DefaultFloatingPoint&) = delete;
  DefaultFloatingPoint& operator=(const DefaultFloatingPoint&) = delete;

 private:
  std::fenv_t saved_;
};

// Six numbers from any sequence of them; `what` names the argument in the
// ValueError of a sequence of another length.
CellParameters sixNumbers(py::handle values, const char* what);

// The deck's centring code of "P", "C", "I" or "F"; a ValueError otherwise.
int centringCode(py::handle letter);

}  // namespace cellan::python
