// The software extended format against the x87 itself, bit for bit, over a
// seeded mix of operands chosen where rounding goes wrong: cancellations,
// values a few units from 1, exact halves (ties), denormals and their
// boundary, overflow, zeros, infinities and NaNs. On a processor without the
// x87 the comparison is skipped; the properties below it hold everywhere.
//
// CELLAN_SWEEP_OPERATIONS=N in the environment sets the number of operands
// drawn per operation (default 400000); tests/soft_extended_sweep.sh runs a
// large sweep with it.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cellan/soft_extended.hpp"

namespace {

using cellan::soft::Extended;
namespace soft = cellan::soft;

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
constexpr bool kHaveX87 = true;
#else
constexpr bool kHaveX87 = false;
#endif

// splitmix64: a small, fixed sequence for every platform.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  bool coin() { return (next() & 1) != 0; }

 private:
  std::uint64_t state_;
};

std::uint16_t signExponent(bool negative, int biased) {
  return static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (biased & 0x7FFF));
}

// A significand with only its top `bits` bits random (the integer bit set),
// so that sums and products of such values land on or next to ties.
std::uint64_t shortSignificand(Random& r, int bits) {
  const std::uint64_t top = r.next() | soft::kIntegerBit;
  return bits >= 64 ? top : top & ~((std::uint64_t{1} << (64 - bits)) - 1);
}

class OperandSource {
 public:
  explicit OperandSource(std::uint64_t seed) : random_(seed) {}

  Extended draw() {
    const Extended x = fresh();
    if (pool_.size() < 64) pool_.push_back(x);
    else pool_[random_.below(64)] = x;
    return x;
  }

  // An operand related to `a`: a few units away (cancellation), or far
  // below it with a short significand (alignment and ties).
  Extended near(Extended a) {
    if (soft::isNaN(a) || soft::isInf(a) || soft::isZero(a)) return draw();
    Random& r = random_;
    Extended b = a;
    switch (r.below(4)) {
      case 0:
        b.significand += static_cast<std::uint64_t>(r.below(9)) - 4;
        if ((b.significand & soft::kIntegerBit) == 0 && soft::biasedExponentOf(b) != 0) b.significand = a.significand;
        break;
      case 1: {
        const int biased = soft::biasedExponentOf(a) - r.below(130);
        if (biased <= 0) return draw();
        b = Extended{shortSignificand(r, 1 + r.below(64)), signExponent(r.coin(), biased)};
        break;
      }
      case 2:
        b.signExponent ^= 0x8000;
        b.significand ^= r.next() & 0xFF;
        if ((b.significand & soft::kIntegerBit) == 0 && soft::biasedExponentOf(b) != 0) b.significand = a.significand;
        break;
      default:
        return soft::fromFloat(soft::toFloat(a));
    }
    return b;
  }

  Random& random() { return random_; }

 private:
  Extended fresh() {
    Random& r = random_;
    const bool negative = r.coin();
    switch (r.below(12)) {
      case 0: {  // a float widened, any bit pattern
        const auto bits = static_cast<std::uint32_t>(r.next());
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return soft::fromFloat(f);
      }
      case 1:
        return Extended{r.next() | soft::kIntegerBit, signExponent(negative, soft::kExponentBias - 8 + r.below(17))};
      case 2:
        return Extended{shortSignificand(r, 1 + r.below(40)),
                        signExponent(negative, soft::kExponentBias - 4 + r.below(9))};
      case 3: {  // 1 plus or minus a few units
        if (r.coin()) return Extended{soft::kIntegerBit + (r.next() & 7), signExponent(negative, soft::kExponentBias)};
        return Extended{~std::uint64_t{0} - (r.next() & 7), signExponent(negative, soft::kExponentBias - 1)};
      }
      case 4:  // denormal
        return Extended{r.coin() ? r.next() >> (1 + r.below(63)) : shortSignificand(r, 8) >> (1 + r.below(63)),
                        signExponent(negative, 0)};
      case 5:  // just above the smallest normal
        return Extended{shortSignificand(r, 1 + r.below(64)), signExponent(negative, 1 + r.below(70))};
      case 6:  // just below the largest value
        return Extended{shortSignificand(r, 1 + r.below(64)), signExponent(negative, 0x7FFE - r.below(70))};
      case 7:
        switch (r.below(5)) {
          case 0: return soft::signedZero(negative);
          case 1: return soft::signedInfinity(negative);
          case 2: return Extended{soft::kIntegerBit | soft::kQuietBit | (r.next() >> 40), signExponent(negative, 0x7FFF)};
          case 3: return Extended{soft::kIntegerBit | ((r.next() >> 3) | 1), signExponent(negative, 0x7FFF)};
          default: return soft::fromInt(static_cast<std::int32_t>(r.next()));
        }
      case 8:
        return Extended{r.next() | soft::kIntegerBit, signExponent(negative, 1 + r.below(0x7FFE))};
      case 9:  // the scale of the program's values, as floats widened
        return soft::fromFloat(static_cast<float>(static_cast<std::int32_t>(r.next() % 2000001) - 1000000) / 1000.0f);
      default:
        if (!pool_.empty()) return pool_[r.below(static_cast<int>(pool_.size()))];
        return Extended{r.next() | soft::kIntegerBit, signExponent(negative, soft::kExponentBias)};
    }
  }

  Random random_;
  std::vector<Extended> pool_;
};

long double toNative(Extended x) {
  long double v = 0;
  std::memcpy(&v, &x.significand, 8);
  std::memcpy(reinterpret_cast<char*>(&v) + 8, &x.signExponent, 2);
  return v;
}

Extended fromNative(long double v) {
  Extended x;
  std::memcpy(&x.significand, &v, 8);
  std::memcpy(&x.signExponent, reinterpret_cast<const char*>(&v) + 8, 2);
  return x;
}

std::string hex(Extended x) {
  char text[40];
  std::snprintf(text, sizeof text, "%04x:%016llx", x.signExponent, static_cast<unsigned long long>(x.significand));
  return text;
}

bool sameBits(Extended a, Extended b) { return a.significand == b.significand && a.signExponent == b.signExponent; }

long sweepSize() {
  const char* text = std::getenv("CELLAN_SWEEP_OPERATIONS");
  return text ? std::atol(text) : 400000;
}

// The native operations, out of line so that nothing is folded at compile time.
[[gnu::noinline]] long double nativeAdd(long double a, long double b) { return a + b; }
[[gnu::noinline]] long double nativeSubtract(long double a, long double b) { return a - b; }
[[gnu::noinline]] long double nativeMultiply(long double a, long double b) { return a * b; }
[[gnu::noinline]] long double nativeDivide(long double a, long double b) { return a / b; }

struct BinaryCase {
  const char* name;
  Extended (*software)(Extended, Extended);
  long double (*native)(long double, long double);
};

void PrintTo(const BinaryCase& c, std::ostream* os) { *os << c.name; }

class AgainstTheX87 : public ::testing::TestWithParam<BinaryCase> {};

TEST_P(AgainstTheX87, BinaryOperationMatchesBitForBit) {
  if (!kHaveX87) GTEST_SKIP() << "no x87 on this processor";
  const BinaryCase c = GetParam();
  OperandSource source(0x5EED0000u + static_cast<std::uint64_t>(c.name[0]));
  int failures = 0;
  const long n = sweepSize();
  for (long i = 0; i < n && failures < 10; ++i) {
    const Extended a = source.draw();
    const Extended b = source.random().coin() ? source.near(a) : source.draw();
    const Extended expected = fromNative(c.native(toNative(a), toNative(b)));
    const Extended got = c.software(a, b);
    if (!sameBits(got, expected)) {
      ++failures;
      ADD_FAILURE() << c.name << "(" << hex(a) << ", " << hex(b) << ") = " << hex(got) << ", the x87 gives "
                    << hex(expected);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Operations, AgainstTheX87,
                         ::testing::Values(BinaryCase{"add", soft::add, nativeAdd},
                                           BinaryCase{"subtract", soft::subtract, nativeSubtract},
                                           BinaryCase{"multiply", soft::multiply, nativeMultiply},
                                           BinaryCase{"divide", soft::divide, nativeDivide}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two NaN operands with the same significand, quiet or signalling, of
// either sign: the cases the x87's larger-significand rule leaves to the
// sign, which random operands almost never reach.
TEST(AgainstTheX87NaNs, EqualSignificandsOfEitherSign) {
  if (!kHaveX87) GTEST_SKIP() << "no x87 on this processor";
  const Extended quietPlus{0xC000000000001234u, 0x7FFF}, quietMinus{0xC000000000001234u, 0xFFFF};
  const Extended signallingPlus{0x8000000000001234u, 0x7FFF}, signallingMinus{0x8000000000001234u, 0xFFFF};
  const Extended pairs[][2] = {{quietPlus, quietMinus},           {quietMinus, quietPlus},
                               {signallingPlus, signallingMinus}, {signallingMinus, signallingPlus},
                               {quietPlus, signallingMinus},      {signallingMinus, quietPlus}};
  for (const auto& p : pairs) {
    const long double a = toNative(p[0]), b = toNative(p[1]);
    EXPECT_EQ(hex(soft::add(p[0], p[1])), hex(fromNative(nativeAdd(a, b)))) << hex(p[0]) << " + " << hex(p[1]);
    EXPECT_EQ(hex(soft::multiply(p[0], p[1])), hex(fromNative(nativeMultiply(a, b)))) << hex(p[0]) << " * " << hex(p[1]);
    EXPECT_EQ(hex(soft::divide(p[0], p[1])), hex(fromNative(nativeDivide(a, b)))) << hex(p[0]) << " / " << hex(p[1]);
  }
}

[[gnu::noinline]] long double nativeSqrt(long double a) { return __builtin_sqrtl(a); }
[[gnu::noinline]] float nativeToFloat(long double a) { return static_cast<float>(a); }
[[gnu::noinline]] long double nativeFromFloat(float f) { return f; }
[[gnu::noinline]] long double nativeFromInt(std::int32_t i) { return i; }

std::uint32_t floatBits(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

TEST(AgainstTheX87Unary, SquareRootConversionsAndComparisonsMatch) {
  if (!kHaveX87) GTEST_SKIP() << "no x87 on this processor";
  OperandSource source(0x5EED0001u);
  int failures = 0;
  const long n = sweepSize();
  for (long i = 0; i < n && failures < 10; ++i) {
    const Extended a = source.draw();
    const Extended b = source.random().coin() ? source.near(a) : source.draw();
    const long double na = toNative(a), nb = toNative(b);
    const Extended root = soft::squareRoot(a), nativeRoot = fromNative(nativeSqrt(na));
    if (!sameBits(root, nativeRoot)) {
      ++failures;
      ADD_FAILURE() << "sqrt(" << hex(a) << ") = " << hex(root) << ", the x87 gives " << hex(nativeRoot);
    }
    const std::uint32_t narrowed = floatBits(soft::toFloat(a)), nativeNarrowed = floatBits(nativeToFloat(na));
    if (narrowed != nativeNarrowed) {
      ++failures;
      ADD_FAILURE() << "float(" << hex(a) << ") = " << std::hex << narrowed << ", the x87 gives " << nativeNarrowed;
    }
    const bool order[3] = {soft::equal(a, b), soft::less(a, b), soft::lessOrEqual(a, b)};
    const bool nativeOrder[3] = {na == nb, na < nb, na <= nb};
    for (int k = 0; k < 3; ++k) {
      if (order[k] != nativeOrder[k]) {
        ++failures;
        ADD_FAILURE() << "comparison " << k << " of " << hex(a) << " and " << hex(b) << " differs";
      }
    }
    const auto word = static_cast<std::uint32_t>(source.random().next());
    float f;
    std::memcpy(&f, &word, sizeof f);
    if (!sameBits(soft::fromFloat(f), fromNative(nativeFromFloat(f)))) {
      ++failures;
      ADD_FAILURE() << "widening of float " << std::hex << word;
    }
    const auto i32 = static_cast<std::int32_t>(word);
    if (!sameBits(soft::fromInt(i32), fromNative(nativeFromInt(i32)))) {
      ++failures;
      ADD_FAILURE() << "widening of int " << i32;
    }
  }
}

// The elementary functions: correctly rounded, checked against MPFR at a
// much higher precision with the rounding done by the format's own packing
// (so the precision-64 evaluation and this reference share no rounding).
Extended referenceValue(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), Extended x) {
  mpfr_t argument, result;
  mpfr_init2(argument, 64);
  mpfr_init2(result, 256);
  const soft::Unpacked u = soft::unpack(x);
  mpfr_set_ui_2exp(argument, u.significand, u.exponent, MPFR_RNDN);
  if (u.negative) mpfr_neg(argument, argument, MPFR_RNDN);
  f(result, argument, MPFR_RNDN);
  if (mpfr_zero_p(result)) {
    const bool negative = mpfr_signbit(result) != 0;
    mpfr_clears(argument, result, static_cast<mpfr_ptr>(nullptr));
    return soft::signedZero(negative);
  }
  // The top 120 bits of the 256-bit result, and whether anything is below.
  mpfr_t scaled;
  mpfr_init2(scaled, 256);
  const mpfr_exp_t e = mpfr_get_exp(result);
  mpfr_mul_2si(scaled, result, 120 - e, MPFR_RNDN);
  mpfr_abs(scaled, scaled, MPFR_RNDN);
  mpfr_t whole;
  mpfr_init2(whole, 256);
  mpfr_floor(whole, scaled);
  const bool inexact = mpfr_cmp(whole, scaled) != 0;
  mpfr_t high;
  mpfr_init2(high, 256);
  mpfr_div_2ui(high, whole, 60, MPFR_RNDZ);
  mpfr_floor(high, high);
  const unsigned long hi = mpfr_get_ui(high, MPFR_RNDZ);
  mpfr_mul_2ui(high, high, 60, MPFR_RNDN);
  mpfr_sub(whole, whole, high, MPFR_RNDN);
  const unsigned long lo = mpfr_get_ui(whole, MPFR_RNDZ);
  const bool negative = mpfr_signbit(result) != 0;
  mpfr_clears(argument, result, scaled, whole, high, static_cast<mpfr_ptr>(nullptr));
  // One bit more at the bottom for the sticky bit.
  const soft::U128 bits = (((soft::U128{hi} << 60) | lo) << 1) | (inexact ? 1 : 0);
  return soft::packRounded(negative, bits, static_cast<int>(e - 121));
}

struct FunctionCase {
  const char* name;
  Extended (*software)(Extended);
  int (*reference)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
  long double (*native)(long double);
  float low, high;  // the arguments the program gives the function
};

void PrintTo(const FunctionCase& c, std::ostream* os) { *os << c.name; }

class ElementaryFunction : public ::testing::TestWithParam<FunctionCase> {};

[[gnu::noinline]] long double nativeSin(long double x) { return sinl(x); }
[[gnu::noinline]] long double nativeCos(long double x) { return cosl(x); }
[[gnu::noinline]] long double nativeAsin(long double x) { return asinl(x); }
[[gnu::noinline]] long double nativeAcos(long double x) { return acosl(x); }

// Correct rounding over the program's argument ranges, and, where there is
// an x87, agreement with the C library within one unit, and exactly once
// rounded to float.
TEST_P(ElementaryFunction, IsCorrectlyRoundedAndAgreesWithTheLibraryAsFloat) {
  const FunctionCase c = GetParam();
  Random r(0xF00Du + static_cast<std::uint64_t>(c.name[1]));
  int failures = 0;
  for (int i = 0; i < 20000 && failures < 10; ++i) {
    const float t = static_cast<float>(r.next() >> 40) / 16777216.0f;
    Extended x = soft::fromFloat(c.low + (c.high - c.low) * t);
    if (soft::isZero(x)) continue;
    // Every other argument has a full 64-bit significand, as the program's
    // evaluated expressions do (the range's end may be passed by a unit).
    if (i % 2 == 1 && soft::biasedExponentOf(x) != 0) x.significand ^= r.next() >> 24;
    const Extended got = c.software(x), expected = referenceValue(c.reference, x);
    if (!sameBits(got, expected)) {
      ++failures;
      ADD_FAILURE() << c.name << "(" << hex(x) << ") = " << hex(got) << ", correctly rounded " << hex(expected);
    }
    if constexpr (kHaveX87) {
      const long double native = c.native(toNative(x));
      const long double ulp = std::ldexp(1.0L, std::ilogb(native) - 63);
      if (!(std::fabs(toNative(got) - native) <= ulp)) {
        ++failures;
        ADD_FAILURE() << c.name << "(" << hex(x) << "): the C library is more than one unit away";
      }
      if (floatBits(soft::toFloat(got)) != floatBits(static_cast<float>(native))) {
        ++failures;
        ADD_FAILURE() << c.name << "(" << hex(x) << "): the C library's value rounds to another float";
      }
    }
  }
}

// The program's argument ranges, and beside them the places where the fast
// evaluation must hand over to the slow one: cosines near their zeros,
// arguments beyond the reduction's range, arcs near +-1 and tiny arguments.
INSTANTIATE_TEST_SUITE_P(
    Functions, ElementaryFunction,
    ::testing::Values(FunctionCase{"sin", soft::sine, mpfr_sin, nativeSin, -3.2f, 3.2f},
                      FunctionCase{"sinWide", soft::sine, mpfr_sin, nativeSin, -40.0f, 40.0f},
                      FunctionCase{"sinTiny", soft::sine, mpfr_sin, nativeSin, -1e-20f, 1e-20f},
                      FunctionCase{"cos", soft::cosine, mpfr_cos, nativeCos, -3.2f, 3.2f},
                      FunctionCase{"cosNearHalfPi", soft::cosine, mpfr_cos, nativeCos, 1.5707f, 1.5709f},
                      FunctionCase{"cosNearPi", soft::cosine, mpfr_cos, nativeCos, 3.1415f, 3.1417f},
                      FunctionCase{"cosWide", soft::cosine, mpfr_cos, nativeCos, -40.0f, 40.0f},
                      FunctionCase{"asin", soft::arcSine, mpfr_asin, nativeAsin, -1.0f, 1.0f},
                      FunctionCase{"asinNearOne", soft::arcSine, mpfr_asin, nativeAsin, 0.89f, 1.0f},
                      FunctionCase{"asinTiny", soft::arcSine, mpfr_asin, nativeAsin, -1e-12f, 1e-12f},
                      FunctionCase{"acos", soft::arcCosine, mpfr_acos, nativeAcos, -1.0f, 1.0f},
                      FunctionCase{"acosNearMinusOne", soft::arcCosine, mpfr_acos, nativeAcos, -1.0f, -0.89f}),
    [](const auto& info) { return std::string(info.param.name); });

// Values with an exact or a known correctly rounded answer.
TEST(ElementaryFunctionValues, SpecialArgumentsGiveTheExactResults) {
  const Extended one = soft::fromInt(1), minusZero = soft::signedZero(true);
  // pi/2 and pi to 64 bits: C90FDAA22168C234 C4C6... rounds up.
  EXPECT_EQ(hex(soft::arcSine(one)), "3fff:c90fdaa22168c235");
  EXPECT_EQ(hex(soft::arcCosine(soft::negate(one))), "4000:c90fdaa22168c235");
  EXPECT_EQ(hex(soft::arcCosine(one)), "0000:0000000000000000");
  EXPECT_EQ(hex(soft::sine(minusZero)), "8000:0000000000000000");
  EXPECT_EQ(hex(soft::cosine(minusZero)), "3fff:8000000000000000");
  EXPECT_TRUE(soft::isNaN(soft::arcSine(soft::fromFloat(1.0000001f))));
  EXPECT_TRUE(soft::isNaN(soft::sine(soft::kPositiveInfinity)));
  // sin x rounds to x for the smallest denormal: a correctly subnormalised
  // result, not a flush to zero.
  const Extended tiny{1, 0};
  EXPECT_EQ(hex(soft::sine(tiny)), "0000:0000000000000001");
}

// Properties that hold on every processor.
TEST(SoftExtended, RoundingToFloatIsOneStepNotThroughDouble) {
  // 1 + 2^-24 + 2^-60 is just above a float tie: once rounded it goes up,
  // through double it would first lose the 2^-60 and then go down to 1.
  const Extended x{soft::kIntegerBit | (std::uint64_t{1} << 39) | (std::uint64_t{1} << 3),
                   static_cast<std::uint16_t>(soft::kExponentBias)};
  EXPECT_EQ(floatBits(soft::toFloat(x)), floatBits(1.0f + 0x1p-23f));
  EXPECT_EQ(floatBits(soft::toFloat(Extended{soft::kIntegerBit, 0x3FFF + 200})), 0x7F800000u);
  EXPECT_EQ(floatBits(soft::toFloat(Extended{soft::kIntegerBit, 0x3FFF - 149})), 0x00000001u);
  EXPECT_EQ(floatBits(soft::toFloat(Extended{soft::kIntegerBit, 0x3FFF - 150})), 0x00000000u);  // the tie to even
  EXPECT_EQ(floatBits(soft::toFloat(Extended{soft::kIntegerBit | 1, 0x3FFF - 150})), 0x00000001u);
}

TEST(SoftExtended, IeeeSpecialCases) {
  const Extended one = soft::fromInt(1), zero = soft::kPositiveZero, inf = soft::kPositiveInfinity;
  EXPECT_TRUE(soft::isInf(soft::divide(one, zero)));
  EXPECT_TRUE(soft::signOf(soft::divide(one, soft::signedZero(true))));
  EXPECT_TRUE(soft::isNaN(soft::divide(zero, zero)));
  EXPECT_TRUE(soft::isNaN(soft::subtract(inf, inf)));
  EXPECT_TRUE(soft::isNaN(soft::multiply(inf, zero)));
  EXPECT_TRUE(soft::isNaN(soft::squareRoot(soft::negate(one))));
  EXPECT_EQ(hex(soft::subtract(one, one)), "0000:0000000000000000");
  EXPECT_EQ(hex(soft::add(soft::signedZero(true), soft::signedZero(true))), "8000:0000000000000000");
  EXPECT_TRUE(soft::equal(zero, soft::signedZero(true)));
  const Extended nan = soft::kIndefinite;
  EXPECT_FALSE(soft::equal(nan, nan));
  EXPECT_FALSE(soft::less(nan, one));
  EXPECT_FALSE(soft::lessOrEqual(one, nan));
  // The largest value plus half a unit of it is a tie that goes to infinity
  // (the even neighbour).
  const Extended largest{~std::uint64_t{0}, 0x7FFE};
  EXPECT_TRUE(soft::isInf(soft::add(largest, Extended{soft::kIntegerBit, 0x7FFE - 64})));
  EXPECT_EQ(hex(soft::add(largest, Extended{soft::kIntegerBit, 0x7FFE - 65})), "7ffe:ffffffffffffffff");
}

}  // namespace
