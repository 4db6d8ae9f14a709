// Fuzz target for the deck reader: the input is a deck file, read through
// readInputDeck and readCentringAndMatrix exactly as a run reads it. Every
// input must end in accepted values, a rejected cell, or a READ failure that
// names the deck; the only arithmetic a reader does (doubling the theta
// error) may overflow and must then be an arithmetic failure.
#include <cmath>
#include <sstream>
#include <string>

#include "cellan/failure.hpp"
#include "cellan/numeric.hpp"
#include "cellan/run.hpp"
#include "fuzz_support.hpp"

using namespace cellan;

namespace {

bool finite(const UnitCell& c) {
  return std::isfinite(c.a) && std::isfinite(c.b) && std::isfinite(c.c) && std::isfinite(c.alpha) &&
         std::isfinite(c.beta) && std::isfinite(c.gamma);
}

bool finite(const CellErrors& e) {
  return std::isfinite(e.a) && std::isfinite(e.b) && std::isfinite(e.c) && std::isfinite(e.alpha) &&
         std::isfinite(e.beta) && std::isfinite(e.gamma);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string deckPath = fuzz::scratchDirectory() + "/reader.deck";
  fuzz::writeFile(deckPath, data, size);

  std::istringstream in;
  std::ostringstream out, err;
  Run run({}, in, out, err);
  const RunState& s = run.state;
  try {
    run.deck.open(deckPath);
    run.report.open("/dev/null", run.deck);
    const bool accepted = readInputDeck(run);
    CELLAN_FUZZ_CHECK(finite(s.cell) && finite(s.cellErrors), "a non-finite value was read");
    CELLAN_FUZZ_CHECK(accepted == checkCellPlausible(s.cell), "the reader's verdict differs from the check");
    if (accepted) {
      CELLAN_FUZZ_CHECK(run.deck.linesRead() == 15, std::to_string(run.deck.linesRead()));
      CELLAN_FUZZ_CHECK(std::isfinite(s.dMin) && std::isfinite(s.wavelength) && std::isfinite(s.thetaError),
                        "a non-finite value was read");
      readCentringAndMatrix(run);
      const int expected = s.options.skipUserMatrix == 0 ? 23 : 18;
      CELLAN_FUZZ_CHECK(run.deck.linesRead() == expected, std::to_string(run.deck.linesRead()));
      for (const auto& row : s.transformMatrix.m)
        for (float x : row) CELLAN_FUZZ_CHECK(std::isfinite(x), "a non-finite matrix entry was read");
    } else {
      CELLAN_FUZZ_CHECK(run.deck.linesRead() == 12, std::to_string(run.deck.linesRead()));
    }
    CELLAN_FUZZ_CHECK(s.options.skipBuergerTest != 0 || s.options.skipNiggli == 0,
                      "the Buerger test was asked for without the reduction");
  } catch (const FileFailure& f) {
    CELLAN_FUZZ_CHECK(f.operation == FileOperation::Read, f.reason);
    CELLAN_FUZZ_CHECK(f.fileName == deckPath, f.fileName);
    CELLAN_FUZZ_CHECK(f.reason.find("line ") != std::string::npos, f.reason);
    CELLAN_FUZZ_CHECK(run.deck.linesRead() <= 23, f.reason);
  } catch (const ArithmeticFailure& f) {
    CELLAN_FUZZ_CHECK(f.kind == "overflow", f.kind);
  }
  return 0;
}
