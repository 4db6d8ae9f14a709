// Lattice answers as Python values, for lattice() and lattice_many().
#pragma once

#include "bindings.hpp"

namespace cellan::python {

// The module's Lattice: the answer, and the call it came from, so that its
// candidates are listed when they are first read. Most callers read the
// type and the cells only, and the answer alone is half the work of one
// with its candidates on the usual mix of cells (latticeOfCell with
// CandidateList::Omitted; the same answer either way).
struct Lattice {
  LatticeAnswer answer;
  CellParameters cell{}, errors{};
  int centringCode = 1;
};

// The lattice of `cell` with its candidates left to be listed when read.
Lattice latticeAnswer(const CellParameters& cell, const CellParameters& errors, int centringCode);

py::tuple cellTuple(const CellParameters& cell);
py::tuple matrixTuple(const AxesMatrix& matrix);  // rows of fractions.Fraction

}  // namespace cellan::python
