// The x87 80-bit extended format in software, for processors without it.
//
// The layout is the one the x87 stores in memory (Intel SDM vol. 1, 4.2.2):
// a 64-bit significand with an explicit integer bit and a sign bit over a
// 15-bit exponent biased by 16383. Arithmetic follows the x87 in 64-bit
// precision control with round to nearest even and every exception masked,
// which is what the x86-64 long double does: gradual underflow to the
// denormals (exponent field 0, integer bit clear), overflow to infinity,
// invalid operations to the "real indefinite" quiet NaN, NaN operands
// propagated by the rules of Intel SDM vol. 1, table 4-7.
//
// Each operation forms its result exactly, or to at least two bits beyond
// the last kept bit with a sticky bit below them, and rounds once at the end
// (packRounded), so every result is the correctly rounded one, as on the x87.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "cellan/bit_cast.hpp"

namespace cellan::soft {

struct Extended {
  std::uint64_t significand = 0;   // bit 63 is the integer bit
  std::uint16_t signExponent = 0;  // bit 15 the sign, bits 14..0 the biased exponent
};

using U128 = unsigned __int128;

inline constexpr int kExponentBias = 16383;
inline constexpr std::uint16_t kExponentMask = 0x7FFF;
inline constexpr std::uint16_t kSignBit = 0x8000;
inline constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
inline constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;
// The exponent of the last significand bit of a denormal: 1 - 16383 - 63.
inline constexpr int kDenormalUlpExponent = 1 - kExponentBias - 63;

inline constexpr Extended kPositiveZero{0, 0};
inline constexpr Extended kPositiveInfinity{kIntegerBit, kExponentMask};
// The "real indefinite" of Intel SDM vol. 1, 4.8.3.7: what an invalid
// operation delivers when the exception is masked.
inline constexpr Extended kIndefinite{kIntegerBit | kQuietBit, kSignBit | kExponentMask};

constexpr bool signOf(Extended x) { return (x.signExponent & kSignBit) != 0; }
constexpr int biasedExponentOf(Extended x) { return x.signExponent & kExponentMask; }
constexpr bool isNaN(Extended x) { return biasedExponentOf(x) == kExponentMask && (x.significand << 1) != 0; }
constexpr bool isInf(Extended x) { return biasedExponentOf(x) == kExponentMask && (x.significand << 1) == 0; }
constexpr bool isZero(Extended x) { return biasedExponentOf(x) == 0 && x.significand == 0; }
inline bool isSignalling(Extended x) { return isNaN(x) && (x.significand & kQuietBit) == 0; }

constexpr Extended withSign(Extended x, bool negative) {
  x.signExponent = static_cast<std::uint16_t>((x.signExponent & kExponentMask) | (negative ? kSignBit : 0));
  return x;
}
inline Extended negate(Extended x) { return withSign(x, !signOf(x)); }
inline Extended absolute(Extended x) { return withSign(x, false); }
constexpr Extended signedZero(bool negative) { return withSign(kPositiveZero, negative); }
constexpr Extended signedInfinity(bool negative) { return withSign(kPositiveInfinity, negative); }
inline Extended quieted(Extended x) { return Extended{x.significand | kQuietBit, x.signExponent}; }

// A finite nonzero value as significand x 2^exponent with the integer bit set
// (denormals are normalised here, so their exponent falls below the normal
// range).
struct Unpacked {
  bool negative;
  int exponent;
  std::uint64_t significand;
};

inline Unpacked unpack(Extended x) {
  const int biased = biasedExponentOf(x);
  if (biased == 0) {
    const int shift = std::countl_zero(x.significand);
    return {signOf(x), kDenormalUlpExponent - shift, x.significand << shift};
  }
  return {signOf(x), biased - kExponentBias - 63, x.significand};
}

constexpr int bitLength(U128 v) {
  const auto high = static_cast<std::uint64_t>(v >> 64);
  if (high != 0) return 128 - std::countl_zero(high);
  return 64 - std::countl_zero(static_cast<std::uint64_t>(v));
}

// The value (-1)^negative x value x 2^exponent (value nonzero), rounded once
// to nearest even on the 64-bit significand grid, with the denormal grid
// below the normal range and infinity beyond it.
[[gnu::noinline, gnu::cold]] constexpr Extended packRoundedGeneral(bool negative, U128 value, int exponent) {
  const int top = bitLength(value) - 1;
  int shift = top - 63;
  if (exponent + shift < kDenormalUlpExponent) shift = kDenormalUlpExponent - exponent;
  std::uint64_t kept;
  if (shift <= 0) {
    kept = static_cast<std::uint64_t>(value << -shift);
  } else if (shift >= 128) {
    // Only a value above half of the lowest denormal rounds up to it; the
    // exact half is a tie that goes to the even 0.
    kept = (shift == 128 && value > (U128{1} << 127)) ? 1 : 0;
  } else {
    U128 q = value >> shift;
    const U128 rest = value & ((U128{1} << shift) - 1);
    const U128 half = U128{1} << (shift - 1);
    if (rest > half || (rest == half && (q & 1) != 0)) ++q;
    if (q >> 64 != 0) {
      q >>= 1;
      ++shift;
    }
    kept = static_cast<std::uint64_t>(q);
  }
  if (kept == 0) return signedZero(negative);
  if ((kept & kIntegerBit) == 0) return withSign(Extended{kept, 0}, negative);
  const int biased = exponent + shift + 63 + kExponentBias;
  if (biased >= kExponentMask) return signedInfinity(negative);
  return withSign(Extended{kept, static_cast<std::uint16_t>(biased)}, negative);
}

// The same, with the common case (a value of 65 bits or more whose result
// is normal) first.
[[gnu::always_inline]] constexpr Extended packRounded(bool negative, U128 value, int exponent) {
  const auto high = static_cast<std::uint64_t>(value >> 64);
  if (high != 0) {
    // Normalised to a top word and the bits below it, in 64-bit words.
    const int lead = std::countl_zero(high);
    int biased = exponent + 64 - lead + 63 + kExponentBias;
    if (biased >= 1 && biased < kExponentMask - 1) {
      const auto low = static_cast<std::uint64_t>(value);
      std::uint64_t kept = (high << lead) | ((low >> 1) >> (63 - lead));
      const std::uint64_t below = low << lead;
      const bool roundBit = (below >> 63) != 0, sticky = (below << 1) != 0;
      if (roundBit && (sticky || (kept & 1) != 0)) {
        if (++kept == 0) {
          kept = kIntegerBit;
          ++biased;
        }
      }
      return Extended{kept, static_cast<std::uint16_t>(biased | (negative ? kSignBit : 0))};
    }
  }
  return packRoundedGeneral(negative, value, exponent);
}

// Finite, nonzero and not denormal: the operands of the fast paths.
constexpr bool isNormal(Extended x) { return static_cast<unsigned>(biasedExponentOf(x) - 1) < kExponentMask - 1u; }

// The NaN an operation with a NaN operand delivers (Intel SDM vol. 1,
// table 4-7, x87 column): a quiet NaN before a signalling one, else the one
// with the larger significand, always quieted.
inline Extended propagateNaN(Extended a, Extended b) {
  if (!isNaN(a)) return quieted(b);
  if (!isNaN(b)) return quieted(a);
  if (isSignalling(a) != isSignalling(b)) return isSignalling(a) ? quieted(b) : quieted(a);
  const std::uint64_t ma = a.significand | kQuietBit, mb = b.significand | kQuietBit;
  if (ma != mb) return quieted(ma > mb ? a : b);
  // Equal significands: the x87 keeps the positive one.
  return quieted(signOf(a) ? b : a);
}

// The sum of two finite nonzero values (denormals included), the second's
// sign already flipped for a subtraction. Both are aligned 62 bits above
// the bottom of a 128-bit word; what falls below only matters as a sticky
// bit (the classic guard, round and sticky argument: a cancellation by more
// than one bit leaves the result exact).
[[gnu::noinline]] inline Extended addUnpacked(Unpacked x, Unpacked y) {
  if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand)) std::swap(x, y);
  constexpr int kGuardBits = 62;
  const U128 large = U128{x.significand} << kGuardBits;
  U128 small = U128{y.significand} << kGuardBits;
  const int distance = x.exponent - y.exponent;
  if (distance >= 126) {
    small = 1;
  } else if (distance > 0) {
    const bool lost = (small & ((U128{1} << distance) - 1)) != 0;
    small = (small >> distance) | (lost ? 1 : 0);
  }
  const U128 sum = (x.negative == y.negative) ? large + small : large - small;
  // An exact cancellation gives +0 under round to nearest.
  if (sum == 0) return kPositiveZero;
  return packRounded(x.negative, sum, x.exponent - kGuardBits);
}

// The same for two normal operands in 64-bit words: the larger's
// significand, and the smaller aligned to its last place as a whole part,
// a word of the bits below that place and a sticky bit below the word.
// Results that leave the normal range, and the cancellations by more than
// one bit (exact, from operands at most one place apart), go the general way.
inline Extended addNormal(Extended a, bool signA, Extended b, bool signB) {
  const int ea0 = biasedExponentOf(a), eb0 = biasedExponentOf(b);
  // Exponent then significand is the order of the magnitudes; the larger
  // goes first (selected without a branch: the order is as likely one way
  // as the other).
  const bool swapped = ea0 < eb0 || (ea0 == eb0 && a.significand < b.significand);
  const int ea = swapped ? eb0 : ea0, eb = swapped ? ea0 : eb0;
  const std::uint64_t ma = swapped ? b.significand : a.significand, mb = swapped ? a.significand : b.significand;
  const bool sa = swapped ? signB : signA, sb = swapped ? signA : signB;
  const int distance = ea - eb;
  // The smaller operand is below a quarter unit of the larger's last place
  // (and so below half the gap beneath it, a power of two included): the
  // larger is the rounded result.
  if (distance >= 66) return withSign(Extended{ma, static_cast<std::uint16_t>(ea)}, sa);
  std::uint64_t whole, fraction;
  bool sticky = false;
  if (distance == 0) {
    whole = mb;
    fraction = 0;
  } else if (distance < 64) {
    whole = mb >> distance;
    fraction = mb << (64 - distance);
  } else {
    whole = 0;
    fraction = distance == 64 ? mb : mb >> 1;
    sticky = distance == 65 && (mb & 1) != 0;
  }
  std::uint64_t kept, below;  // below: the 64 bits under kept's last place
  bool tail;                  // anything further down
  int biased = ea;
  if (sa == sb) {
    const std::uint64_t sum = ma + whole;
    if (sum < ma) {  // a carry out: one place up
      kept = (sum >> 1) | kIntegerBit;
      below = (sum << 63) | (fraction >> 1);
      tail = sticky || (fraction & 1) != 0;
      ++biased;
    } else {
      kept = sum;
      below = fraction;
      tail = sticky;
    }
  } else {
    // ma x 2^64 - (whole x 2^64 + fraction) - (a part of a unit when sticky)
    std::uint64_t low = 0 - fraction;
    bool borrow = fraction != 0;
    if (sticky) {
      borrow = borrow || low == 0;
      --low;
    }
    tail = sticky;
    const std::uint64_t high = ma - whole - (borrow ? 1 : 0);
    if ((high & kIntegerBit) != 0) {
      kept = high;
      below = low;
    } else if ((high >> 62) == 1) {
      kept = (high << 1) | (low >> 63);
      below = low << 1;
      --biased;
    } else {
      // Only from operands at most one place apart, so exact (no sticky).
      if (high == 0 && low == 0) return kPositiveZero;
      return packRounded(sa, (U128{high} << 64) | low, ea - kExponentBias - 63 - 64);
    }
  }
  if (biased < 1 || biased >= kExponentMask - 1) {
    return addUnpacked({sa, ea - kExponentBias - 63, ma}, {sb, eb - kExponentBias - 63, mb});
  }
  const bool roundBit = (below >> 63) != 0, rest = tail || (below << 1) != 0;
  if (roundBit && (rest || (kept & 1) != 0)) {
    if (++kept == 0) {
      kept = kIntegerBit;
      ++biased;
    }
  }
  return Extended{kept, static_cast<std::uint16_t>(biased | (sa ? kSignBit : 0))};
}

[[gnu::noinline]] inline Extended addSpecial(Extended a, bool sa, Extended b, bool sb) {
  if (isNaN(a) || isNaN(b)) return propagateNaN(a, b);
  if (isInf(a)) return (isInf(b) && sa != sb) ? kIndefinite : a;
  if (isInf(b)) return signedInfinity(sb);
  if (isZero(a) && isZero(b)) return signedZero(sa && sb);
  if (isZero(b)) return a;
  if (isZero(a)) return withSign(b, sb);
  Unpacked x = unpack(a), y = unpack(b);
  x.negative = sa;
  y.negative = sb;
  return addUnpacked(x, y);
}

inline Extended addSigned(Extended a, Extended b, bool flipB) {
  const bool sa = signOf(a), sb = signOf(b) != flipB;
  if (isNormal(a)) {
    if (isNormal(b)) [[likely]]
      return addNormal(a, sa, b, sb);
    if (isZero(b)) return a;  // the program's products with a zero factor
  }
  return addSpecial(a, sa, b, sb);
}

inline Extended add(Extended a, Extended b) { return addSigned(a, b, false); }
inline Extended subtract(Extended a, Extended b) { return addSigned(a, b, true); }

[[gnu::noinline]] inline Extended multiplySpecial(Extended a, Extended b) {
  const bool negative = signOf(a) != signOf(b);
  if (isNaN(a) || isNaN(b)) return propagateNaN(a, b);
  if (isInf(a) || isInf(b)) return (isZero(a) || isZero(b)) ? kIndefinite : signedInfinity(negative);
  if (isZero(a) || isZero(b)) return signedZero(negative);
  const Unpacked x = unpack(a), y = unpack(b);
  return packRounded(negative, U128{x.significand} * y.significand, x.exponent + y.exponent);
}

inline Extended multiply(Extended a, Extended b) {
  const bool negative = signOf(a) != signOf(b);
  if (isNormal(a)) {
    if (isNormal(b)) [[likely]] {
      // The product of two significands in [2^63, 2^64) has 127 or 128 bits.
      const U128 product = U128{a.significand} * b.significand;
      const auto high = static_cast<std::uint64_t>(product >> 64), low = static_cast<std::uint64_t>(product);
      int biased = biasedExponentOf(a) + biasedExponentOf(b) - kExponentBias;
      std::uint64_t kept = high, below = low;
      if ((high & kIntegerBit) != 0) {
        ++biased;
      } else {
        kept = (high << 1) | (low >> 63);
        below = low << 1;
      }
      if (biased >= 1 && biased < kExponentMask - 1) [[likely]] {
        if ((below >> 63) != 0 && ((below << 1) != 0 || (kept & 1) != 0)) {
          if (++kept == 0) {
            kept = kIntegerBit;
            ++biased;
          }
        }
        return Extended{kept, static_cast<std::uint16_t>(biased | (negative ? kSignBit : 0))};
      }
      return packRoundedGeneral(negative, product,
                                biasedExponentOf(a) + biasedExponentOf(b) - 2 * (kExponentBias + 63));
    }
    if (isZero(b)) return signedZero(negative);
  }
  return multiplySpecial(a, b);
}

// (high x 2^64 + low) / divisor for high < divisor, so that the quotient
// fits in 64 bits: one divq on x86-64, the compiler's 128-bit division
// elsewhere; both exact.
inline std::uint64_t divideWide(std::uint64_t high, std::uint64_t low, std::uint64_t divisor,
                                std::uint64_t& remainder) {
#if defined(__x86_64__)
  std::uint64_t quotient;
  asm("divq %4" : "=a"(quotient), "=d"(remainder) : "a"(low), "d"(high), "rm"(divisor) : "cc");
  return quotient;
#else
  const U128 n = (U128{high} << 64) | low;
  const auto quotient = static_cast<std::uint64_t>(n / divisor);
  remainder = static_cast<std::uint64_t>(n - U128{quotient} * divisor);
  return quotient;
#endif
}

// The quotient of two finite nonzero values (denormals included).
inline Extended divideUnpacked(bool negative, Unpacked x, Unpacked y) {
  // Both significands lie in [2^63, 2^64), so the quotient of x.significand
  // x 2^64 by y.significand has 64 or 65 bits; two more quotient bits and
  // the remainder as a sticky bit leave the rounding decision exact.
  const bool top = x.significand >= y.significand;
  std::uint64_t remainder;
  const std::uint64_t low = divideWide(top ? x.significand - y.significand : x.significand, 0, y.significand,
                                       remainder);
  const U128 quotient = (U128{top ? 1u : 0u} << 64) | low;
  U128 rest = U128{remainder} << 2;
  unsigned extra = 0;
  const U128 twice = U128{y.significand} << 1;
  if (rest >= twice) {
    rest -= twice;
    extra += 2;
  }
  if (rest >= y.significand) {
    rest -= y.significand;
    extra += 1;
  }
  const U128 bits = (quotient << 3) | (U128{extra} << 1) | (rest != 0 ? 1 : 0);
  return packRounded(negative, bits, x.exponent - y.exponent - 64 - 3);
}

[[gnu::noinline]] inline Extended divideSpecial(Extended a, Extended b) {
  const bool negative = signOf(a) != signOf(b);
  if (isNaN(a) || isNaN(b)) return propagateNaN(a, b);
  if (isInf(a)) return isInf(b) ? kIndefinite : signedInfinity(negative);
  if (isInf(b)) return signedZero(negative);
  if (isZero(b)) return isZero(a) ? kIndefinite : signedInfinity(negative);
  if (isZero(a)) return signedZero(negative);
  return divideUnpacked(negative, unpack(a), unpack(b));
}

inline Extended divide(Extended a, Extended b) {
  if (isNormal(a) && isNormal(b)) [[likely]]
    return divideUnpacked(signOf(a) != signOf(b), {false, biasedExponentOf(a) - kExponentBias - 63, a.significand},
                          {false, biasedExponentOf(b) - kExponentBias - 63, b.significand});
  return divideSpecial(a, b);
}

// floor(sqrt(n)) for n in [2^126, 2^128): a double-precision estimate good to
// about 2^11, one Newton step in integers (then good to a few units), and an
// exact correction. The estimate only seeds the step, so its rounding does
// not reach the result.
inline std::uint64_t integerSquareRoot(U128 n) {
  double estimate = __builtin_sqrt(static_cast<double>(n));
  U128 r = estimate >= 18446744073709551615.0 ? ~std::uint64_t{0} : static_cast<std::uint64_t>(estimate);
  r = (r + n / r) >> 1;
  if (r > ~std::uint64_t{0}) r = ~std::uint64_t{0};
  while (r * r > n) --r;
  while (r < ~std::uint64_t{0} && (r + 1) * (r + 1) <= n) ++r;
  return static_cast<std::uint64_t>(r);
}

inline Extended squareRoot(Extended a) {
  if (isNaN(a)) return quieted(a);
  if (isZero(a)) return a;
  if (signOf(a)) return kIndefinite;
  if (isInf(a)) return a;
  const Unpacked x = unpack(a);
  // Scale the significand into [2^126, 2^128) with an even exponent left.
  const int scale = (x.exponent & 1) == 0 ? 64 : 63;
  const U128 n = U128{x.significand} << scale;
  const std::uint64_t root = integerSquareRoot(n);
  const U128 remainder = n - U128{root} * root;
  // sqrt(n) - root is never exactly 1/2, and it exceeds 1/2 exactly when the
  // remainder exceeds root: a round bit and a sticky bit below the root.
  const U128 bits = (U128{root} << 2) | (remainder > root ? 2 : 0) | (remainder != 0 ? 1 : 0);
  return packRounded(false, bits, (x.exponent - scale) / 2 - 2);
}

// Ordering by sign and magnitude: the encoding's exponent-then-significand
// order is the order of the magnitudes, denormals included.
inline __int128 orderKey(Extended x) {
  const auto magnitude = static_cast<__int128>((static_cast<U128>(biasedExponentOf(x)) << 64) | x.significand);
  return signOf(x) ? -magnitude : magnitude;
}
inline bool equal(Extended a, Extended b) { return !isNaN(a) && !isNaN(b) && orderKey(a) == orderKey(b); }
inline bool less(Extended a, Extended b) { return !isNaN(a) && !isNaN(b) && orderKey(a) < orderKey(b); }
inline bool lessOrEqual(Extended a, Extended b) { return !isNaN(a) && !isNaN(b) && orderKey(a) <= orderKey(b); }

[[gnu::always_inline]] constexpr Extended fromFloat(float f) {
  const auto bits = cellan::bit_cast<std::uint32_t>(f);
  const bool negative = (bits >> 31) != 0;
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  const std::uint64_t fraction = bits & 0x7FFFFF;
  if (biased == 0xFF) {
    if (fraction == 0) return signedInfinity(negative);
    return withSign(Extended{kIntegerBit | kQuietBit | (fraction << 40), kExponentMask}, negative);
  }
  if (biased == 0) return fraction == 0 ? signedZero(negative) : packRounded(negative, fraction, -149);
  return withSign(Extended{(fraction | 0x800000) << 40, static_cast<std::uint16_t>(biased - 127 + kExponentBias)},
                  negative);
}

constexpr Extended fromInt(std::int32_t i) {
  if (i == 0) return kPositiveZero;
  const bool negative = i < 0;
  const std::uint64_t magnitude = negative ? -static_cast<std::uint64_t>(static_cast<std::int64_t>(i))
                                           : static_cast<std::uint64_t>(i);
  const int shift = std::countl_zero(magnitude);
  return withSign(Extended{magnitude << shift, static_cast<std::uint16_t>(63 - shift + kExponentBias)}, negative);
}

// One rounding to nearest even onto the single-precision grid, the float
// denormals included, overflow to infinity; a NaN keeps its sign and the top
// of its payload and is quiet.
inline float toFloat(Extended x) {
  const std::uint32_t sign = signOf(x) ? 0x80000000u : 0;
  if (isNaN(x)) return cellan::bit_cast<float>(sign | 0x7FC00000u | static_cast<std::uint32_t>((x.significand >> 40) & 0x3FFFFF));
  if (isInf(x)) return cellan::bit_cast<float>(sign | 0x7F800000u);
  if (isZero(x)) return cellan::bit_cast<float>(sign);
  const Unpacked u = unpack(x);
  // The float's last bit is 2^(leading - 23) in the normal range, 2^-149 below.
  int shift = 40;
  if (u.exponent + shift < -149) shift = -149 - u.exponent;
  std::uint64_t kept;
  if (shift >= 64) {
    kept = (shift == 64 && u.significand > kIntegerBit) ? 1 : 0;
  } else {
    kept = u.significand >> shift;
    const std::uint64_t rest = u.significand & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
    if (kept >> 24 != 0) {
      kept >>= 1;
      ++shift;
    }
  }
  if ((kept & 0x800000) == 0) return cellan::bit_cast<float>(sign | static_cast<std::uint32_t>(kept));
  const int biased = u.exponent + shift + 23 + 127;
  if (biased >= 0xFF) return cellan::bit_cast<float>(sign | 0x7F800000u);
  return cellan::bit_cast<float>(sign | (static_cast<std::uint32_t>(biased) << 23) |
                              static_cast<std::uint32_t>(kept & 0x7FFFFF));
}

// Correctly rounded to the 64-bit significand (MPFR at precision 64 over
// the x87 exponent range, subnormalised), in soft_extended_functions.cpp.
Extended sine(Extended x);
Extended cosine(Extended x);
Extended arcSine(Extended x);
Extended arcCosine(Extended x);

}  // namespace cellan::soft
