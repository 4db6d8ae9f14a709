// The kept texts of the JSON summary's floats and doubles are
// std::to_chars's own: for the values a summary repeats, for values whose
// bits collide in the table, and for every kind of float and double, in an
// order that finds each one both new and kept.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "run/float_texts.hpp"

namespace cellan::testing {
namespace {

template <typename Real>
std::string plain(Real x) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, x).ptr);
}

// The special values of `Real`, then random bits and small integers (the
// matrix entries, many times).
template <typename Real, typename Bits, typename Texts>
void expectShortest(std::vector<Real> values) {
  using Limits = std::numeric_limits<Real>;
  for (const Real x : {Limits::max(), Limits::lowest(), Limits::min(), -Limits::min(), Limits::denorm_min(),
                       Limits::epsilon(), Limits::infinity(), -Limits::infinity()})
    values.push_back(x);
  std::mt19937_64 random(20261226);
  for (int i = 0; i < 200000; ++i) {
    const Real x = std::bit_cast<Real>(static_cast<Bits>(random()));
    if (x == x) values.push_back(x);                                // not a NaN
    values.push_back(static_cast<Real>(random() % 9) - Real(4));  // matrix entries, many times
  }
  Texts texts;
  for (int pass = 0; pass < 2; ++pass)
    for (const Real x : values) {
      char out[Texts::kRoom];
      const std::string got(out, texts.write(out, x));
      ASSERT_EQ(got, plain(x)) << "bits " << std::bit_cast<Bits>(x);
    }
}

TEST(FloatTexts, KeptTextsAreTheShortestTexts) {
  expectShortest<float, std::uint32_t, FloatTexts>({0.0f, -0.0f, 1.0f, -1.0f, 2.0f, -2.0f, 5.0f, 90.0f, 7.0710678f,
                                                    60.0f, 1e-45f, -1.17549435e-38f, 3.0e7f, 1.0e5f, 123456.7f});
  expectShortest<double, std::uint64_t, DoubleTexts>({0.0, -0.0, 1.0, -1.0, 90.0, 59.99999999999999,
                                                      5.430699825286865, 8.88178377513916e-13, 1.0e5, 1.0e22,
                                                      123456789012345680.0, -2.2250738585072014e-308});
}

}  // namespace
}  // namespace cellan::testing
