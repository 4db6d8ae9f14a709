// The kept texts of the JSON summary's floats are std::to_chars's own: for
// the values a summary repeats, for values whose bits collide in the table,
// and for every kind of float, in an order that finds each one both new and
// kept.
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

std::string plain(float x) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, x).ptr);
}

TEST(FloatTexts, KeptTextsAreTheShortestTexts) {
  std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 2.0f, -2.0f, 5.0f, 90.0f, 7.0710678f, 60.0f, 1e-45f,
                               -1.17549435e-38f, std::numeric_limits<float>::max(), 3.0e7f, 1.0e5f, 123456.7f,
                               std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
  std::mt19937 random(20261226);
  for (int i = 0; i < 200000; ++i) {
    const std::uint32_t bits = random();
    const float x = std::bit_cast<float>(bits);
    if (x == x) values.push_back(x);                       // not a NaN
    values.push_back(static_cast<float>(random() % 9) - 4);  // matrix entries, many times
  }
  FloatTexts texts;
  for (int pass = 0; pass < 2; ++pass)
    for (const float x : values) {
      char out[FloatTexts::kRoom];
      const std::string got(out, texts.write(out, x));
      ASSERT_EQ(got, plain(x)) << "bits " << std::bit_cast<std::uint32_t>(x);
    }
}

}  // namespace
}  // namespace cellan::testing
