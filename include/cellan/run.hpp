// A run: the workspace, the two files and the console, and the phases that
// work on them.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cellan/console.hpp"
#include "cellan/files.hpp"
#include "cellan/run_state.hpp"

namespace cellan {

struct Run {
  Run(std::vector<std::string> arguments, std::istream& in, std::ostream& out, std::ostream& err)
      : console(in, out), diagnostics(err), arguments(std::move(arguments)) {}

  RunState state;
  DeckFile deck;
  ReportFile report;
  Console console;
  std::ostream& diagnostics;  // notices that do not end the run
  std::vector<std::string> arguments;  // substitutes for blank file names
  size_t argumentsUsed = 0;
  const char* phase = "";  // named in an arithmetic-failure diagnostic

  void writeRecord(std::string_view format, std::initializer_list<OutputItem> items = {}) {
    report.writeRecord(format, items);
  }
};

// Run control.
void connectFiles(Run& run);
void stopRun(Run& run);
void writeSeparator(Run& run);
void runAnalysis(Run& run);

// The whole program: dialogue, phases, diagnostics; returns the exit status.
int runProgram(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out, std::ostream& err);

// Input deck.
bool readInputDeck(Run& run);
bool checkCellPlausible(const UnitCell& cell);
void readCentringAndMatrix(Run& run);

// Cell geometry.
void computeCellMetric(Run& run);
void computeCellVolume(RunState& s);
enum class SumGrouping { Transformation, Comparison };
void transformCell(RunState& s, const Matrix3& m, SumGrouping grouping = SumGrouping::Transformation);
void applyUserMatrix(Run& run);

// Reflection listing.
void generateReflections(Run& run);
void listReflections(Run& run);

// Lattice symmetry tests. runMatrixTest returns true when it defers the test
// to the reduced cell.
bool runMatrixTest(Run& run);
void enumerateMatrices(Run& run);
void compareTransformedCell(Run& run);

// Cell reduction.
bool primitiveMatrixFor(std::int32_t centring, Matrix3& matrix);
void makePrimitiveCell(Run& run);
void reduceToNiggli(Run& run);

}  // namespace cellan
