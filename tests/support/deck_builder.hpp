// Builds deck texts for tests: every field in its columns, with labels in
// the free columns, so a test states only the values it is about.
#pragma once

#include <array>
#include <string>

namespace cellan::testing {

struct DeckBuilder {
  std::string title = "TEST DECK";
  // switches 1 to 5 and the matrix range, as the characters of column 70
  std::array<std::string, 6> switches = {"1", "1", "1", "1", "1", "1"};
  std::array<std::string, 3> lengths = {"5.000000", "5.000000", "5.000000"};
  std::array<std::string, 3> angles = {"90.000000", "90.000000", "90.000000"};
  std::array<std::string, 3> lengthErrors = {"0.010000", "0.010000", "0.010000"};
  std::array<std::string, 3> angleErrors = {"0.010000", "0.010000", "0.010000"};
  std::array<std::string, 3> limits = {"0", "0", "0"};
  std::string dMin = "1.000000";
  std::string wavelength = "1.540600";
  std::string thetaError = "0.0100";
  std::string centring = "1";
  std::array<std::array<std::string, 3>, 3> matrix = {{{"1.00", "0.00", "0.00"},
                                                       {"0.00", "1.00", "0.00"},
                                                       {"0.00", "0.00", "1.00"}}};

  // Convenience: all five switches and the range at once, e.g. "000001".
  DeckBuilder& withSwitches(const std::string& six) {
    for (size_t i = 0; i < 6; ++i) switches[i] = std::string(1, six[i]);
    return *this;
  }
  DeckBuilder& withCell(const std::string& a, const std::string& b, const std::string& c, const std::string& alpha,
                     const std::string& beta, const std::string& gamma) {
    lengths = {a, b, c};
    angles = {alpha, beta, gamma};
    return *this;
  }
};

// The 23 lines of the deck, each ended by "\n".
std::string deckText(const DeckBuilder& builder);

}  // namespace cellan::testing
