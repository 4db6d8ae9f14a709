// An enumeration or a per-matrix comparison run on a reference cell given
// straight in degrees, possible or not, as the matrix multiplicity test or
// the reduction hands it on. The report goes to a scratch file; an
// arithmetic failure is caught and kept with everything written before it.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "cellan/files.hpp"
#include "program/file_connections.hpp"
#include "cellan/lattice_symmetry.hpp"
#include "cellan/numeric.hpp"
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

// The reference as the matrix multiplicity test hands on the input cell:
// the cosines of the stored radians.
inline SymmetryReference referenceOf(const ReferenceCell& r, CosineRule rule = CosineRule::OfStoredRadians) {
  return {metricOf({r.a, r.b, r.c, r.alpha, r.beta, r.gamma}, rule),
          {r.errorA, r.errorB, r.errorC, r.errorAlpha, r.errorBeta, r.errorGamma}};
}

// What a run produced, for comparing two runs bit for bit.
struct RunOutcome {
  std::string report;
  bool failed = false;
  std::string failureKind, failureFunction;
  SymmetryTally tally;
  std::vector<std::uint32_t> meanCellBits;
};

struct EnumerationRun {
  ScratchDir dir;
  DeckFile deck;  // never connected: the report's open refuses only the deck itself
  ReportFile report;

  EnumerationRun() { cellan::connectReportFile(report, dir.file("report.txt"), deck); }

  // Runs `phase(report)`, which returns a SymmetryResult, catching an
  // arithmetic failure; `tally` then holds what `phase` had counted.
  template <typename Phase>
  RunOutcome outcome(Phase phase) {
    RunOutcome o;
    try {
      const SymmetryResult result = phase(report, o.tally);
      o.tally = result.tally;
      for (float x : result.meanCell) o.meanCellBits.push_back(std::bit_cast<std::uint32_t>(x));
    } catch (const ArithmeticFailure& f) {
      o.failed = true;
      o.failureKind = arithmeticKindText(f.kind);
      o.failureFunction = f.function;
    }
    report.flush();
    o.report = dir.read("report.txt");
    return o;
  }

  std::vector<std::string> records() {
    report.flush();
    return reportRecords(dir.read("report.txt"));
  }
};

}  // namespace cellan::testing
