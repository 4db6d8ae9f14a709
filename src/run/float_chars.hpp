// The shortest text of a float, byte for byte as std::to_chars(first,
// last, value) writes it: the shortest digits that read back as the float
// (shortestDigits, below), then the plain or the scientific text,
// whichever is shorter (plain on a tie), as the standard function chooses,
// a plain integer written exactly. Every one of the 2^32 floats gives the
// standard function's text (tests/shortest_chars_sweep.sh). Of the
// worst-case deck's compact summary, libstdc++'s std::to_chars took 47,000
// instructions for its 137 new floats, 340 a float; Ryu's method and the
// text written into memory 37,000; this 29,000, and no call into the
// library (callgrind, 2026-12-26).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cellan/bit_cast.hpp"
#include "cellan/shortest_chars.hpp"

namespace cellan::float_chars {

// 10^e to 64 bits and rounded up, for -31 <= e <= 45: floor(10^e / 2^r)
// + 1 with r = floor(log2(10^e)) - 63, so that 2^63 < it <= 2^64 - 1 and
// (it - 1) 2^r <= 10^e < it 2^r.
inline constexpr std::uint64_t kPowerOfTen[77] = {
    0x81ceb32c4b43fcf5, 0xa2425ff75e14fc32, 0xcad2f7f5359a3b3f,
    0xfd87b5f28300ca0e, 0x9e74d1b791e07e49, 0xc612062576589ddb,
    0xf79687aed3eec552, 0x9abe14cd44753b53, 0xc16d9a0095928a28,
    0xf1c90080baf72cb2, 0x971da05074da7bef, 0xbce5086492111aeb,
    0xec1e4a7db69561a6, 0x9392ee8e921d5d08, 0xb877aa3236a4b44a,
    0xe69594bec44de15c, 0x901d7cf73ab0acda, 0xb424dc35095cd810,
    0xe12e13424bb40e14, 0x8cbccc096f5088cc, 0xafebff0bcb24aaff,
    0xdbe6fecebdedd5bf, 0x89705f4136b4a598, 0xabcc77118461cefd,
    0xd6bf94d5e57a42bd, 0x8637bd05af6c69b6, 0xa7c5ac471b478424,
    0xd1b71758e219652c, 0x83126e978d4fdf3c, 0xa3d70a3d70a3d70b,
    0xcccccccccccccccd, 0x8000000000000001, 0xa000000000000001,
    0xc800000000000001, 0xfa00000000000001, 0x9c40000000000001,
    0xc350000000000001, 0xf424000000000001, 0x9896800000000001,
    0xbebc200000000001, 0xee6b280000000001, 0x9502f90000000001,
    0xba43b74000000001, 0xe8d4a51000000001, 0x9184e72a00000001,
    0xb5e620f480000001, 0xe35fa931a0000001, 0x8e1bc9bf04000001,
    0xb1a2bc2ec5000001, 0xde0b6b3a76400001, 0x8ac7230489e80001,
    0xad78ebc5ac620001, 0xd8d726b7177a8001, 0x878678326eac9001,
    0xa968163f0a57b401, 0xd3c21bcecceda101, 0x84595161401484a1,
    0xa56fa5b99019a5c9, 0xcecb8f27f4200f3b, 0x813f3978f8940985,
    0xa18f07d736b90be6, 0xc9f2c9cd04674edf, 0xfc6f7c4045812297,
    0x9dc5ada82b70b59e, 0xc5371912364ce306, 0xf684df56c3e01bc7,
    0x9a130b963a6c115d, 0xc097ce7bc90715b4, 0xf0bdc21abb48db21,
    0x96769950b50d88f5, 0xbc143fa4e250eb32, 0xeb194f8e1ae525fe,
    0x92efd1b8d0cf37bf, 0xb7abc627050305ae, 0xe596b7b0c643c71a,
    0x8f7e32ce7bea5c70, 0xb35dbf821ae4f38c,
};
inline constexpr std::int32_t kLeastPowerOfTen = -31;

// floor(log2(10^e)) and floor(log10(2^q)), floor(log10(3/4 x 2^q)) for the
// exponents of floats (the right shift of a negative number rounds down).
constexpr std::int32_t log2OfPowerOfTen(std::int32_t e) { return (e * 1741647) >> 19; }
constexpr std::int32_t log10OfPowerOfTwo(std::int32_t q) { return (q * 1262611) >> 22; }
constexpr std::int32_t log10OfThreeQuartersOfPowerOfTwo(std::int32_t q) { return (q * 1262611 - 524031) >> 22; }

// floor(g x c / 2^64), with its lowest bit set where the rest of the
// product (below 2^64, c's last bits aside) is not zero: the product
// rounded to odd, which keeps which side of every integer it lies on.
inline std::uint32_t roundToOdd(std::uint64_t g, std::uint32_t c) {
  const std::uint64_t high = (g >> 32) * c + ((g & 0xffffffff) * c >> 32);  // the product / 2^32
  return static_cast<std::uint32_t>(high >> 32) | (static_cast<std::uint32_t>(high) > 1 ? 1 : 0);
}

// The shortest digits of a float, as digits x 10^exponent.
struct Decimal {
  std::uint32_t digits;
  std::int32_t exponent;
};

// For a finite float other than zero, by the bits of its fraction and
// exponent. The float is c x 2^q, and the decimals that read back as it
// lie between the midpoints to its neighbours, (4c - 2) and (4c + 2) x
// 2^(q-2) (4c - 1 below a power of two, where the gap below is half the
// gap above), the midpoints themselves with them when c is even (a reader
// rounds a tie to the even significand). By Raffaello Giulietti's method
// ("The Schubfach way to render doubles", 2020): 10^k is the power of ten
// at or just below the gap, so that the interval, scaled by 10^-k (rounded
// to odd, which is exact enough to tell whether a point is inside), holds
// one or more integers and at most one multiple of 10; that multiple, if
// there is one, has one digit less than the others and is the text's,
// after its trailing zeros; otherwise the integer nearest the value, the
// even one of two as near. Every one of the 2^32 floats gives the
// standard function's text (tests/shortest_chars_sweep.sh). Of the
// worst-case deck's compact summary, Ryu's method (Ulf Adams, PLDI 2018),
// which removes a digit at a time, took 19,200 instructions for its 129
// new floats that are not integers, 148 a float; this takes 13,200, 102 a
// float (callgrind, 2026-12-26).
inline Decimal shortestDigits(std::uint32_t fraction, std::uint32_t exponent) {
  std::uint32_t c;
  std::int32_t q;
  if (exponent == 0) {
    c = fraction;
    q = 1 - 150;
  } else {
    c = (std::uint32_t{1} << 23) | fraction;
    q = static_cast<std::int32_t>(exponent) - 150;
  }
  const bool even = (c & 1) == 0;
  const bool closerBelow = fraction == 0 && exponent > 1;
  const std::uint32_t below = 4 * c - 2 + (closerBelow ? 1 : 0), value = 4 * c, above = 4 * c + 2;

  const std::int32_t k = closerBelow ? log10OfThreeQuartersOfPowerOfTwo(q) : log10OfPowerOfTwo(q);
  // 1 <= h <= 4: 4c + 2 shifted by h stays below 2^32.
  const std::int32_t h = q + log2OfPowerOfTen(-k) + 1;
  const std::uint64_t g = kPowerOfTen[-k - kLeastPowerOfTen];
  const std::uint32_t vb = roundToOdd(g, value << h);
  const std::uint32_t lower = roundToOdd(g, below << h) + (even ? 0 : 1);
  const std::uint32_t upper = roundToOdd(g, above << h) - (even ? 0 : 1);

  std::uint32_t digits;
  std::int32_t e;
  const std::uint32_t s = vb / 4;
  const std::uint32_t tens = s / 10;
  if (s >= 10 && (lower <= 40 * tens) != (40 * tens + 40 <= upper)) {
    // The multiple of 10 in the interval: 10 x tens or the one above.
    digits = tens + (40 * tens + 40 <= upper ? 1 : 0);
    e = k + 1;
  } else if ((lower <= 4 * s) != (4 * s + 4 <= upper)) {
    // Only one of s and s + 1 is in the interval.
    digits = s + (4 * s + 4 <= upper ? 1 : 0);
    e = k;
  } else {
    // Both: the nearer, the even one at the midpoint.
    const std::uint32_t mid = 4 * s + 2;
    digits = s + (vb > mid || (vb == mid && (s & 1) != 0) ? 1 : 0);
    e = k;
  }
  while (digits % 10 == 0) {
    digits /= 10;
    ++e;
  }
  return {digits, e};
}

inline constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// A text of at most 16 bytes held in two words, its first byte in the
// lowest byte of `low` (the order of the bytes in memory on a
// little-endian machine, which every target of the program is), so that
// it is put together in registers and stored as two words. Written byte
// by byte into memory and read back as one block of 16, a text waited for
// the stores of its pieces to be drawn into that one read: that wait was
// about half of the time of a new float's text (perf, 2026-12-26).
struct Text {
  std::uint64_t low, high;
  std::uint32_t size;
};
static_assert(std::endian::native == std::endian::little, "the texts' words are in little-endian order");

// The text shifted by `n` bytes towards its end, 0 < n < 8, with `fill`'s
// low n bytes before it.
inline Text shifted(const Text& t, std::uint32_t n, std::uint64_t fill) {
  return {(t.low << (8 * n)) | (fill & ((std::uint64_t{1} << (8 * n)) - 1)),
          (t.high << (8 * n)) | (t.low >> (64 - 8 * n)), t.size + n};
}

// `c` put in before byte `at` of the text, 0 < at <= 8: the bytes from
// `at` on move one place towards the end.
inline Text inserted(const Text& t, std::uint32_t at, char c) {
  const std::uint64_t byte = static_cast<unsigned char>(c);
  if (at == 8) return {t.low, (t.high << 8) | byte, t.size + 1};
  const std::uint64_t before = (std::uint64_t{1} << (8 * at)) - 1;
  return {(t.low & before) | (byte << (8 * at)) | ((t.low & ~before) << 8), (t.high << 8) | (t.low >> 56), t.size + 1};
}

// The eight decimal digits of v < 10^8, leading zeros too, in the order
// of a Text. Each step splits every lane of the word into a lane of half
// the width for the quotient and one for the remainder: v = 10^4 a + b, a
// and b < 10^4 into 32-bit lanes; each of them = 100 c + d into 16-bit
// lanes; each of those = 10 e + f into bytes. The quotients are products
// and shifts, floor(h x 5243 / 2^19) = floor(h / 100) for h < 10^4 (the
// product's error, below 0.0023, never reaches the next integer, whose
// fraction is at most 0.99 away) and floor(h x 103 / 2^10) = floor(h / 10)
// for h < 100 (error below 0.059, fraction at most 0.9); no product
// carries out of its lane (below 2^26 and 2^14), and the mask keeps the
// quotient from the bits shifted in from the lane above.
inline std::uint64_t eightDigits(std::uint32_t v) {
  std::uint64_t x = (v / 10000) | (std::uint64_t{v % 10000} << 32);
  const std::uint64_t hundreds = ((x * 5243) >> 19) & 0x0000007f0000007f;
  x = hundreds | ((x - 100 * hundreds) << 16);
  const std::uint64_t tens = ((x * 103) >> 10) & 0x000f000f000f000f;
  x = tens | ((x - 10 * tens) << 8);
  return x;  // the digits' values, '0' not yet added
}

// The decimal digits of 0 < v < 10^9, without leading zeros.
inline Text digitsOf(std::uint32_t v) {
  if (v < 100000000) {
    const std::uint64_t x = eightDigits(v);
    // The leading zeros are the low bytes of x that are zero (v > 0).
    const std::uint32_t zeros = static_cast<std::uint32_t>(__builtin_ctzll(x)) / 8;
    return {(x + 0x3030303030303030) >> (8 * zeros), 0, 8 - zeros};
  }
  const std::uint64_t rest = eightDigits(v % 100000000) + 0x3030303030303030;
  return {('0' + v / 100000000) | (rest << 8), rest >> 56, 9};
}

// A text written by the standard function, read into a Text (only the
// rare texts: zeros, infinities, NaNs and integers of more than 5 digits).
inline Text readText(const char* first, const char* last) {
  char bytes[16] = {};
  std::memcpy(bytes, first, static_cast<std::size_t>(last - first));
  Text t{0, 0, static_cast<std::uint32_t>(last - first)};
  std::memcpy(&t.low, bytes, 8);
  std::memcpy(&t.high, bytes + 8, 8);
  return t;
}

// The text of `x` (at most 15 bytes, "-1.17549435e-38"). Inlined where
// it is stored: a Text returned in memory was stored as two words and read
// back as one block of 16, which waited for the two stores.
[[gnu::always_inline]] inline Text text(float x) {
  const std::uint32_t bits = cellan::bit_cast<std::uint32_t>(x);
  const std::uint32_t fraction = bits & 0x7fffff, exponent = (bits >> 23) & 0xff;
  // Zeros, infinities and NaNs as the standard function writes them.
  if (exponent == 0xff || (exponent == 0 && fraction == 0)) {
    char bytes[32];
    return readText(bytes, cellan::to_chars(bytes, bytes + sizeof bytes, x).ptr);
  }
  Text t;
  // An integer from 1 to 99999 (the summary's matrix entries and right
  // angles) is its digits: the plain text is at most 5 bytes, and the
  // scientific one at least 5 ("1e+04").
  const std::uint32_t m2 = (std::uint32_t{1} << 23) | fraction, shift = 150 - exponent;
  if (exponent >= 127 && exponent < 127 + 17 && (m2 & ((std::uint32_t{1} << shift) - 1)) == 0 &&
      (m2 >> shift) < 100000) {
    t = digitsOf(m2 >> shift);
  } else {
    const Decimal d = shortestDigits(fraction, exponent);
    const Text digits = digitsOf(d.digits);
    const std::int32_t length = static_cast<std::int32_t>(digits.size);

    // The lengths of the two notations (the sign aside): a float's
    // decimal exponent has two digits, from -45 to 38.
    const std::int32_t scientificLength = length + (length > 1 ? 1 : 0) + 4;
    std::int32_t plainLength;
    if (d.exponent >= 0)
      plainLength = length + d.exponent;
    else if (-d.exponent < length)
      plainLength = length + 1;
    else
      plainLength = 2 - d.exponent;

    if (plainLength <= scientificLength) {
      if (d.exponent >= 0) {
        // An integer (a float whose shortest digits make one is that
        // integer), below 10^14: its exact digits, as many as the
        // shortest digits and their zeros, and nearer to it.
        const std::uint64_t m = m2;
        const std::uint64_t value = exponent >= 150 ? m << (exponent - 150) : m >> (150 - exponent);
        char bytes[32];
        t = readText(bytes, cellan::to_chars(bytes, bytes + sizeof bytes, value).ptr);
      } else if (-d.exponent < length) {
        // ddd.ddd: the point after the whole digits, 1 to 8 of them.
        t = inserted(digits, static_cast<std::uint32_t>(length + d.exponent), '.');
      } else {
        // 0.000ddd: "0." and at most 3 zeros before the digits (plain is
        // longer from 10^-5 on, "0.00001" against "1e-05"), so the digits
        // move by 2 to 5 bytes.
        std::uint64_t fill;
        std::memcpy(&fill, "0.000000", 8);
        t = shifted(digits, static_cast<std::uint32_t>(2 - d.exponent - length), fill);
      }
    } else {
      // d.ddde-xx: the point after the first digit, then the exponent's 4
      // bytes at byte 1 to 10.
      t = length > 1 ? inserted(digits, 1, '.') : digits;
      std::int32_t e = d.exponent + length - 1;
      const char sign = e < 0 ? '-' : '+';
      if (e < 0) e = -e;
      const std::uint64_t tail = std::uint64_t{'e'} | std::uint64_t{static_cast<unsigned char>(sign)} << 8 |
                                 std::uint64_t{static_cast<unsigned char>(kPairs[2 * e])} << 16 |
                                 std::uint64_t{static_cast<unsigned char>(kPairs[2 * e + 1])} << 24;
      if (t.size < 8) {
        t.low |= tail << (8 * t.size);
        t.high |= tail >> (64 - 8 * t.size);  // t.size > 0
      } else {
        t.high |= tail << (8 * (t.size - 8));
      }
      t.size += 4;
    }
  }
  if (bits >> 31) t = shifted(t, 1, '-');
  return t;
}

// The text `t` at `p`, which has 16 bytes; returns its end.
inline char* store(char* p, const Text& t) {
  std::memcpy(p, &t.low, 8);
  std::memcpy(p + 8, &t.high, 8);
  return p + t.size;
}

// The text of `x` at `p`, which has 16 bytes; returns its end.
inline char* write(char* p, float x) { return store(p, text(x)); }

}  // namespace cellan::float_chars
