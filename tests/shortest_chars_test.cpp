// The project's shortest round-trip formatters (the portable one, and the
// JSON summary's for floats) against the standard library's
// std::to_chars, text for text: floats spread evenly over every
// bit pattern, and every float at a power of two (where the gap below is
// half the gap above) with its neighbours; doubles drawn from every bit
// pattern, from the magnitudes a cell has, at powers of two and at the
// integers around 2^53; zeros, infinities and NaNs of both signs.
//
// CELLAN_SWEEP_FLOATS=all in the environment compares every one of the
// 2^32 floats instead (tests/shortest_chars_sweep.sh, some 45 minutes of
// processor time, spread over six threads).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cellan/shortest_chars.hpp"
#include "run/float_chars.hpp"

namespace {

template <typename T>
std::string standardText(T value) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

template <typename T>
std::string ownText(T value) {
  char text[64];
  const auto r = cellan::shortest::to_chars(text, text + sizeof text, value);
  EXPECT_EQ(r.ec, std::errc{});
  return std::string(text, r.ptr);
}

float floatOf(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

double doubleOf(std::uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// splitmix64: the same doubles on every platform.
std::uint64_t nextRandom(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

#if defined(__cpp_lib_to_chars)

// The JSON summary's own float formatter (Ryu's method).
std::string summaryText(float value) {
  char text[32];
  return std::string(text, cellan::float_chars::write(text, value));
}

// The floats whose bit patterns are first, first + step, ... below 2^32;
// the first few that either formatter writes otherwise.
std::vector<std::uint32_t> floatsThatDiffer(std::uint64_t first, std::uint64_t step) {
  std::vector<std::uint32_t> differ;
  for (std::uint64_t bits = first; bits < (std::uint64_t{1} << 32) && differ.size() < 5; bits += step) {
    const float f = floatOf(static_cast<std::uint32_t>(bits));
    const std::string standard = standardText(f);
    if (standard != ownText(f) || standard != summaryText(f)) differ.push_back(static_cast<std::uint32_t>(bits));
  }
  return differ;
}

TEST(ShortestChars, FloatsAsTheStandardLibraryWritesThem) {
  const char* sweep = std::getenv("CELLAN_SWEEP_FLOATS");
  if (sweep != nullptr && std::string(sweep) == "all") {
    const unsigned threads = std::max(1u, std::min(6u, std::thread::hardware_concurrency()));
    std::vector<std::vector<std::uint32_t>> found(threads);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
      workers.emplace_back([&, t] { found[t] = floatsThatDiffer(t, threads); });
    for (auto& w : workers) w.join();
    for (const auto& differ : found)
      for (std::uint32_t bits : differ) ADD_FAILURE() << "float bits " << std::hex << bits;
  } else {
    // A step prime to every power of two reaches every exponent and sign.
    for (std::uint32_t bits : floatsThatDiffer(0, 4099)) ADD_FAILURE() << "float bits " << std::hex << bits;
  }
  // Each power of two, its neighbours, and the largest of each binade.
  for (std::uint32_t sign : {0u, 0x80000000u})
    for (std::uint32_t exponent = 0; exponent < 256; ++exponent)
      for (std::uint32_t fraction : {0u, 1u, 2u, 0x7FFFFEu, 0x7FFFFFu}) {
        const float f = floatOf(sign | exponent << 23 | fraction);
        EXPECT_EQ(ownText(f), standardText(f)) << std::hex << (sign | exponent << 23 | fraction);
        EXPECT_EQ(summaryText(f), standardText(f)) << std::hex << (sign | exponent << 23 | fraction);
      }
}

TEST(ShortestChars, DoublesAsTheStandardLibraryWritesThem) {
  std::uint64_t state = 20261225;
  int differ = 0;
  auto check = [&](double d) {
    if (ownText(d) != standardText(d) && ++differ <= 5)
      ADD_FAILURE() << standardText(d) << " written as " << ownText(d);
  };
  for (int i = 0; i < 300000; ++i) check(doubleOf(nextRandom(state)));
  // A cell's magnitudes: 2^-20 to 2^20, where the lattice's values lie.
  for (int i = 0; i < 300000; ++i) {
    const std::uint64_t bits = nextRandom(state);
    const std::uint64_t exponent = 1023 - 20 + bits % 41;
    check(doubleOf((bits & 0x800FFFFFFFFFFFFFu) | exponent << 52));
  }
  for (std::uint64_t exponent = 0; exponent < 2048; ++exponent)
    for (std::uint64_t fraction : {0ull, 1ull, 0xFFFFFFFFFFFFFull})
      for (std::uint64_t sign : {0ull, 1ull << 63}) check(doubleOf(sign | exponent << 52 | fraction));
  for (double around : {9007199254740992.0, 1e15, 1e16, 1e17, 1e21, 1e22, 1e23})
    for (double d = around, step = 0; step < 40; ++step) {
      check(d);
      d = std::nextafter(d, 2 * around);
    }
}

#endif

// Where the standard library has no formatter to compare with, the text of
// a table of values (libstdc++'s own) still holds.
TEST(ShortestChars, KnownTexts) {
  struct Case {
    double value;
    bool asFloat;
    const char* text;
  };
  const Case cases[] = {
      {0.0, false, "0"},
      {-0.0, true, "-0"},
      {100.0, false, "100"},
      {0.0001, false, "1e-04"},
      {1.5e-05, false, "1.5e-05"},
      {1e20, false, "1e+20"},
      {1.2345678901234568e+20, false, "123456789012345683968"},
      {123456789.0, true, "123456792"},
      {5e-324, false, "5e-324"},
      {1.7976931348623157e308, false, "1.7976931348623157e+308"},
      {0.3, true, "0.3"},
      {5.4307, true, "5.4307"},
      {1.540598, true, "1.540598"},
      {3.4028234663852886e38, true, "3.4028235e+38"},
      {1e-45, true, "1e-45"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.asFloat ? ownText(static_cast<float>(c.value)) : ownText(c.value), c.text) << c.text;
  EXPECT_EQ(ownText(floatOf(0x7FC00000u)), "nan");
  EXPECT_EQ(ownText(floatOf(0xFF800000u)), "-inf");
  char small[3];
  EXPECT_EQ(cellan::shortest::to_chars(small, small + sizeof small, 1.25).ec, std::errc::value_too_large);
}

}  // namespace
