// Lattice answers as Python values, for lattice() and lattice_many().
#pragma once

#include "bindings.hpp"

namespace cellan::python {

py::tuple cellTuple(const CellParameters& cell);
py::tuple matrixTuple(const AxesMatrix& matrix);  // rows of fractions.Fraction

}  // namespace cellan::python
