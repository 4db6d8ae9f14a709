// A run held in the test with a reference cell put straight into the
// workspace, as the matrix multiplicity test or the reduction leaves it, for
// calling the enumeration or the per-matrix comparison on any cell, possible
// or not. The report goes to a scratch file; an arithmetic failure is caught
// and kept with everything the run had done before it.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "cellan/numeric.hpp"
#include "cellan/run.hpp"
#include "support/run_helpers.hpp"

namespace cellan::testing {

// A reference cell in degrees with its six errors.
struct ReferenceCell {
  float a, b, c, alpha, beta, gamma;
  float errorA = 0, errorB = 0, errorC = 0, errorAlpha = 0, errorBeta = 0, errorGamma = 0;
};

inline ReferenceCell withErrors(ReferenceCell cell, float lengthError, float angleError) {
  cell.errorA = cell.errorB = cell.errorC = lengthError;
  cell.errorAlpha = cell.errorBeta = cell.errorGamma = angleError;
  return cell;
}

// What a run left, for comparing two runs bit for bit.
struct RunOutcome {
  std::string report;
  bool failed = false;
  std::string failureKind, failureFunction;
  std::int32_t matricesTested = 0, cellPreservingCount = 0, axisPreservingCount = 0;
  std::vector<std::uint32_t> meanCellSumBits;
  IntMatrix3 testMatrix;
  Matrix3 trialMatrix;
  TransformedCell transformedCell;
  CellComparison comparison;
};

struct EnumerationRun {
  ScratchDir dir;
  std::istringstream in;
  std::ostringstream out, err;
  Run run{{}, in, out, err};
  RunState& state = run.state;

  EnumerationRun() { run.report.open(dir.file("report.txt"), run.deck); }

  // The reference cell as runMatrixTest leaves it: radians in `cell`, the
  // degrees in cellAnglesDeg, the cosines of the stored radians.
  void setCell(const ReferenceCell& r, int range, std::int32_t buergerSwitch) {
    RunState& s = state;
    s.cell = {r.a, r.b, r.c, degreesToRadians(r.alpha), degreesToRadians(r.beta), degreesToRadians(r.gamma)};
    s.cellAnglesDeg = {r.alpha, r.beta, r.gamma};
    s.cosAlpha = store(cos(widen(s.cell.alpha)));
    s.cosBeta = store(cos(widen(s.cell.beta)));
    s.cosGamma = store(cos(widen(s.cell.gamma)));
    s.toleranceErrors = {r.errorA, r.errorB, r.errorC, r.errorAlpha, r.errorBeta, r.errorGamma};
    s.cellErrors = s.toleranceErrors;
    s.options.matrixRange = range;
    s.options.skipBuergerTest = buergerSwitch;
  }

  // Runs `phase` on this run, catching an arithmetic failure.
  template <typename Phase>
  RunOutcome outcome(Phase phase) {
    RunOutcome o;
    try {
      phase(run);
    } catch (const ArithmeticFailure& f) {
      o.failed = true;
      o.failureKind = f.kind;
      o.failureFunction = f.function;
    }
    run.report.flush();
    o.report = dir.read("report.txt");
    o.matricesTested = state.matricesTested;
    o.cellPreservingCount = state.cellPreservingCount;
    o.axisPreservingCount = state.axisPreservingCount;
    for (float x : state.meanCellSums) o.meanCellSumBits.push_back(std::bit_cast<std::uint32_t>(x));
    o.testMatrix = state.testMatrix;
    o.trialMatrix = state.trialMatrix;
    o.transformedCell = state.transformedCell;
    o.comparison = state.comparison;
    return o;
  }

  std::vector<std::string> records() {
    run.report.flush();
    return reportRecords(dir.read("report.txt"));
  }
};

}  // namespace cellan::testing
