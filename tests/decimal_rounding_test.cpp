// The decimal rounding of Fw.d: the quick integer rounding against the two
// steps on the exact expansion, where they could part (next to the ties of
// the d-th decimal), and the invariants the exact path relies on.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "io/decimal_rounding.hpp"

namespace {

using cellan::decimal::exactScaledMagnitude;
using cellan::decimal::kMaxScaledDigits;
using cellan::decimal::quickScaledMagnitude;

std::string exactDigits(float value, int decimals) {
  char out[kMaxScaledDigits];
  return std::string(out, static_cast<size_t>(exactScaledMagnitude(value, decimals, out)));
}

// Runs both paths on `value`; true when the quick path took it.
bool expectPathsAgree(float value, int decimals) {
  std::uint64_t scaled = 0;
  if (!quickScaledMagnitude(value, decimals, scaled)) return false;
  EXPECT_EQ(std::to_string(scaled), exactDigits(value, decimals))
      << std::hexfloat << value << std::defaultfloat << " (" << value << ") with d = " << decimals;
  return true;
}

// The floats around the decimal tie (n + 1/2) / 10^d: the nearest and three
// on either side of it.
void expectAgreementAroundTie(double tie, int decimals, int& taken) {
  float f = static_cast<float>(tie);
  for (int i = 0; i < 3; ++i) f = std::nextafter(f, 0.0f);
  for (int i = 0; i < 7; ++i, f = std::nextafter(f, std::numeric_limits<float>::infinity())) {
    taken += expectPathsAgree(f, decimals) ? 1 : 0;
    taken += expectPathsAgree(-f, decimals) ? 1 : 0;
  }
}

TEST(DecimalRounding, QuickAndExactAgreeNextToTiesAsTable) {
  struct Case {
    double tie;  // a decimal tie at the d-th decimal
    int decimals;
  };
  const Case cases[] = {
      {0.5, 0},         {2.5, 0},          {0.125, 2},        {0.375, 2},          {2.675, 2},
      {1.005, 2},       {0.285, 2},        {0.99995, 4},      {9.9995, 3},         {0.0005, 3},
      {5.4306995, 6},   {90.0000005, 6},   {160.1675, 3},     {3.84015, 4},        {120.00005, 4},
      {6.50765, 4},     {3.135425, 5},     {0.0000005, 6},    {123456.7895, 3},    {16777215.5, 0},
      {8388607.5, 0},   {0.4999999995, 9}, {1.0000000005, 9}, {999999.9999995, 6}, {99999999999999.5, 0},
      {1e-9 * 0.5, 9},  {0.3000006675, 9}, {7.0e-5, 4},       {1234.56785, 4},     {0.00000000051, 9},
  };
  int taken = 0;
  for (const Case& c : cases) expectAgreementAroundTie(c.tie, c.decimals, taken);
  EXPECT_GT(taken, 300);  // the table is about the quick path
}

TEST(DecimalRounding, QuickAndExactAgreeNextToSeededTies) {
  std::uint64_t state = 0x9e3779b97f4a7c15u;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  int taken = 0;
  for (int i = 0; i < 20000; ++i) {
    const int decimals = static_cast<int>(next() % 10);
    // A tie with up to 15 significant digits before it: an integer part of
    // 0 to 14 digits, then d decimals and a 5.
    const int integerDigits = static_cast<int>(next() % 15);
    const double scale = std::pow(10.0, integerDigits);
    const double n = std::floor(static_cast<double>(next() % 1000000007u) / 1000000007.0 * scale * std::pow(10.0, decimals));
    const double tie = (n + 0.5) / std::pow(10.0, decimals);
    expectAgreementAroundTie(tie, decimals, taken);
  }
  // And plain random floats of every ordinary magnitude.
  for (int i = 0; i < 200000; ++i) {
    const auto bits = static_cast<std::uint32_t>(next());
    const float value = std::bit_cast<float>((bits & 0x807fffffu) | ((90u + (bits >> 8) % 80u) << 23));
    taken += expectPathsAgree(value, static_cast<int>(next() % 10)) ? 1 : 0;
  }
  EXPECT_GT(taken, 200000);
}

// The quick path declines exactly what it cannot prove: more than 9
// decimals, 15 integer digits or more, subnormals, non-finite values.
TEST(DecimalRounding, QuickPathDeclinesOutsideItsDomain) {
  std::uint64_t scaled = 7;
  EXPECT_FALSE(quickScaledMagnitude(0.5f, 10, scaled));
  EXPECT_FALSE(quickScaledMagnitude(1e15f, 0, scaled));
  EXPECT_FALSE(quickScaledMagnitude(1e6f, 9, scaled));
  EXPECT_FALSE(quickScaledMagnitude(std::numeric_limits<float>::denorm_min(), 2, scaled));
  EXPECT_FALSE(quickScaledMagnitude(std::numeric_limits<float>::infinity(), 2, scaled));
  EXPECT_FALSE(quickScaledMagnitude(std::numeric_limits<float>::quiet_NaN(), 2, scaled));
  EXPECT_EQ(scaled, 7u);
  EXPECT_TRUE(quickScaledMagnitude(-0.0f, 3, scaled));
  EXPECT_EQ(scaled, 0u);
  EXPECT_TRUE(quickScaledMagnitude(8e9f, 5, scaled));  // 8e9f is 15625000 * 2^9 exactly
  EXPECT_EQ(scaled, 800000000000000u);
}

// The exact path cannot carry off the front in its 16-digit step: that
// would need a float whose expansion starts with sixteen nines and a digit
// of 5 or more, within 5e-17 of itself below a power of ten. Only the float
// just below the one nearest each power could lie there.
TEST(DecimalRounding, NoFloatLiesJustBelowAPowerOfTen) {
  for (int q = -45; q <= 39; ++q) {
    const float nearest = std::strtof(("1e" + std::to_string(q)).c_str(), nullptr);
    for (float f : {std::nextafter(nearest, 0.0f), nearest, std::nextafter(nearest, std::numeric_limits<float>::infinity())}) {
      if (!(f > 0) || std::isinf(f)) continue;
      char buffer[200];
      std::snprintf(buffer, sizeof buffer, "%.150e", static_cast<double>(f));
      std::string digits;
      for (const char* p = buffer; *p != 'e'; ++p)
        if (*p != '.') digits += *p;
      EXPECT_FALSE(digits.compare(0, 16, std::string(16, '9')) == 0 && digits[16] >= '5')
          << std::hexfloat << f << " near 1e" << q;
      EXPECT_NO_THROW(exactDigits(f, 64)) << std::hexfloat << f;
    }
  }
}

// The digits of the exact path as a table: no leading zeros, "0" for a
// magnitude that rounds to zero, and the 16-digit step where it decides.
TEST(DecimalRounding, ExactDigitsAsTable) {
  struct Case {
    float value;
    int decimals;
    const char* digits;
  };
  const Case cases[] = {
      {0.0f, 5, "0"},
      {-0.004f, 2, "0"},
      {0.3000006675720215f, 15, "300000667572022"},  // the 16-digit string ends in 5
      {1e20f, 1, "1000000020040877000000"},
      {5.9604644775390625e-8f, 23, "5960464477539063"},
      {9.9996f, 3, "10000"},
      {std::numeric_limits<float>::max(), 0, "340282346638528900000000000000000000000"},
      {std::numeric_limits<float>::denorm_min(), 45, "1"},
      {std::numeric_limits<float>::denorm_min(), 64, "14012984643248170000"},
  };
  for (const Case& c : cases) EXPECT_EQ(exactDigits(c.value, c.decimals), c.digits) << c.value << " d=" << c.decimals;
}

}  // namespace
