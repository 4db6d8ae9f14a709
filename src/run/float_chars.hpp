// The shortest text of a float, byte for byte as std::to_chars(first,
// last, value) writes it, by Ulf Adams's method ("Ryu: fast float-to-string
// conversion", PLDI 2018): the interval of decimals that read back as the
// float is scaled by a power of ten taken from a table of 64-bit
// multipliers, so that its ends and the value are integers of 32 bits, and
// digits are removed from them while the ends still differ above the last
// one. The text is then plain or scientific, whichever is shorter (plain on
// a tie), as the standard function chooses, a plain integer written
// exactly. Every one of the 2^32 floats gives the standard function's text
// (tests/shortest_chars_sweep.sh). Of the worst-case deck's compact
// summary, libstdc++'s std::to_chars took 47,000 instructions for its 137
// new floats, 340 a float; this takes 37,000, and no call into the
// library (callgrind, 2026-12-26).
#pragma once

#include <cstdint>
#include <cstring>

#include "cellan/bit_cast.hpp"
#include "cellan/shortest_chars.hpp"

namespace cellan::float_chars {

// floor(2^(bits(5^i) - 1 + 59) / 5^i) + 1, for the floats of exponent 0
// and above: 5^-i to 59 bits and more. bits(5^0) is 1.
inline constexpr std::uint64_t kPowerOfFiveInverse[31] = {
    0x0800000000000001, 0x0666666666666667, 0x051eb851eb851eb9,
    0x04189374bc6a7efa, 0x068db8bac710cb2a, 0x053e2d6238da3c22,
    0x0431bde82d7b634e, 0x06b5fca6af2bd216, 0x055e63b88c230e78,
    0x044b82fa09b5a52d, 0x06df37f675ef6eae, 0x057f5ff85e592558,
    0x0465e6604b7a8447, 0x0709709a125da071, 0x05a126e1a84ae6c1,
    0x0480ebe7b9d58567, 0x0734aca5f6226f0b, 0x05c3bd5191b525a3,
    0x049c97747490eae9, 0x0760f253edb4ab0e, 0x05e72843249088d8,
    0x04b8ed0283a6d3e0, 0x078e480405d7b966, 0x060b6cd004ac9452,
    0x04d5f0a66a23a9db, 0x07bcb43d769f762b, 0x063090312bb2c4ef,
    0x04f3a68dbc8f03f3, 0x07ec3daf94180651, 0x065697bfa9acd1da,
    0x051212ffbaf0a7e2,
};
// 5^i to its top 61 bits, for the floats below 1.
inline constexpr std::uint64_t kPowerOfFive[48] = {
    0x1000000000000000, 0x1400000000000000, 0x1900000000000000,
    0x1f40000000000000, 0x1388000000000000, 0x186a000000000000,
    0x1e84800000000000, 0x1312d00000000000, 0x17d7840000000000,
    0x1dcd650000000000, 0x12a05f2000000000, 0x174876e800000000,
    0x1d1a94a200000000, 0x12309ce540000000, 0x16bcc41e90000000,
    0x1c6bf52634000000, 0x11c37937e0800000, 0x16345785d8a00000,
    0x1bc16d674ec80000, 0x1158e460913d0000, 0x15af1d78b58c4000,
    0x1b1ae4d6e2ef5000, 0x10f0cf064dd59200, 0x152d02c7e14af680,
    0x1a784379d99db420, 0x108b2a2c28029094, 0x14adf4b7320334b9,
    0x19d971e4fe8401e7, 0x1027e72f1f128130, 0x1431e0fae6d7217c,
    0x193e5939a08ce9db, 0x1f8def8808b02452, 0x13b8b5b5056e16b3,
    0x18a6e32246c99c60, 0x1ed09bead87c0378, 0x13426172c74d822b,
    0x1812f9cf7920e2b6, 0x1e17b84357691b64, 0x12ced32a16a1b11e,
    0x178287f49c4a1d66, 0x1d6329f1c35ca4bf, 0x125dfa371a19e6f7,
    0x16f578c4e0a060b5, 0x1cb2d6f618c878e3, 0x11efc659cf7d4b8d,
    0x166bb7f0435c9e71, 0x1c06a5ec5433c60d, 0x118427b3b4a05bc8,
};

// ceil(log2(5^e)) for 0 < e < 3529, and 1 for e = 0.
constexpr std::int32_t powerOfFiveBits(std::int32_t e) { return ((e * 1217359) >> 19) + 1; }
// floor(log10(2^e)) and floor(log10(5^e)), for 0 <= e below 1650.
constexpr std::int32_t log10OfPowerOfTwo(std::int32_t e) { return (e * 78913) >> 18; }
constexpr std::int32_t log10OfPowerOfFive(std::int32_t e) { return (e * 732923) >> 20; }

// floor(m x factor / 2^shift), for shift above 32.
inline std::uint32_t multiplyShift(std::uint32_t m, std::uint64_t factor, std::int32_t shift) {
  const std::uint64_t low = std::uint64_t{m} * static_cast<std::uint32_t>(factor);
  const std::uint64_t high = std::uint64_t{m} * (factor >> 32);
  return static_cast<std::uint32_t>(((low >> 32) + high) >> (shift - 32));
}

inline bool multipleOfPowerOfFive(std::uint32_t value, std::int32_t p) {
  std::int32_t count = 0;
  while (value != 0 && value % 5 == 0) {
    value /= 5;
    ++count;
  }
  return count >= p;
}

// The shortest digits of a float, as digits x 10^exponent.
struct Decimal {
  std::uint32_t digits;
  std::int32_t exponent;
};

// For a finite float other than zero, by the bits of its fraction and
// exponent. The value is m2 x 2^e2, and the interval of those that read
// back as it runs from mm to mp, all three times 4.
inline Decimal shortestDigits(std::uint32_t fraction, std::uint32_t exponent) {
  std::int32_t e2;
  std::uint32_t m2;
  if (exponent == 0) {
    e2 = 1 - 127 - 23 - 2;
    m2 = fraction;
  } else {
    e2 = static_cast<std::int32_t>(exponent) - 127 - 23 - 2;
    m2 = (std::uint32_t{1} << 23) | fraction;
  }
  // A reader rounds a tie to the even significand: the ends of the
  // interval read back as the float when its significand is even.
  const bool endsReadBack = (m2 & 1) == 0;
  const std::uint32_t mv = 4 * m2, mp = 4 * m2 + 2;
  // At a power of two the gap below is half the gap above.
  const std::uint32_t lowerGap = fraction != 0 || exponent <= 1 ? 1 : 0;
  const std::uint32_t mm = 4 * m2 - 1 - lowerGap;

  std::uint32_t vr, vp, vm;
  std::int32_t e10;
  bool vmTrailingZeros = false, vrTrailingZeros = false;
  std::uint32_t lastRemoved = 0;
  if (e2 >= 0) {
    const std::int32_t q = log10OfPowerOfTwo(e2);
    e10 = q;
    const std::int32_t k = 59 + powerOfFiveBits(q) - 1;
    const std::int32_t i = -e2 + q + k;
    vr = multiplyShift(mv, kPowerOfFiveInverse[q], i);
    vp = multiplyShift(mp, kPowerOfFiveInverse[q], i);
    vm = multiplyShift(mm, kPowerOfFiveInverse[q], i);
    if (q != 0 && (vp - 1) / 10 <= vm / 10) {
      // The digit below vr's last one decides the rounding when no digit
      // is removed below.
      const std::int32_t l = 59 + powerOfFiveBits(q - 1) - 1;
      lastRemoved = multiplyShift(mv, kPowerOfFiveInverse[q - 1], -e2 + q - 1 + l) % 10;
    }
    if (q <= 9) {
      // Only then can the scaled values be exact (5^10 > 4 x 2^24).
      if (mv % 5 == 0)
        vrTrailingZeros = multipleOfPowerOfFive(mv, q);
      else if (endsReadBack)
        vmTrailingZeros = multipleOfPowerOfFive(mm, q);
      else
        vp -= multipleOfPowerOfFive(mp, q) ? 1 : 0;
    }
  } else {
    const std::int32_t q = log10OfPowerOfFive(-e2);
    e10 = q + e2;
    const std::int32_t i = -e2 - q;
    const std::int32_t k = powerOfFiveBits(i) - 61;
    std::int32_t j = q - k;
    vr = multiplyShift(mv, kPowerOfFive[i], j);
    vp = multiplyShift(mp, kPowerOfFive[i], j);
    vm = multiplyShift(mm, kPowerOfFive[i], j);
    if (q != 0 && (vp - 1) / 10 <= vm / 10) {
      j = q - 1 - (powerOfFiveBits(i + 1) - 61);
      lastRemoved = multiplyShift(mv, kPowerOfFive[i + 1], j) % 10;
    }
    if (q <= 1) {
      // mv, mp and mm scaled by 2^-q are integers then.
      vrTrailingZeros = true;
      if (endsReadBack)
        vmTrailingZeros = lowerGap == 1;
      else
        --vp;
    } else if (q < 31) {
      vrTrailingZeros = (mv & ((std::uint32_t{1} << (q - 1)) - 1)) == 0;
    }
  }

  std::int32_t removed = 0;
  std::uint32_t digits;
  if (vmTrailingZeros || vrTrailingZeros) {
    // The rare case: an end of the interval, or the value, is exact.
    while (vp / 10 > vm / 10) {
      vmTrailingZeros &= vm % 10 == 0;
      vrTrailingZeros &= lastRemoved == 0;
      lastRemoved = vr % 10;
      vr /= 10;
      vp /= 10;
      vm /= 10;
      ++removed;
    }
    if (vmTrailingZeros) {
      while (vm % 10 == 0) {
        vrTrailingZeros &= lastRemoved == 0;
        lastRemoved = vr % 10;
        vr /= 10;
        vp /= 10;
        vm /= 10;
        ++removed;
      }
    }
    // Exactly halfway: the even digit.
    if (vrTrailingZeros && lastRemoved == 5 && vr % 2 == 0) lastRemoved = 4;
    digits = vr + ((vr == vm && (!endsReadBack || !vmTrailingZeros)) || lastRemoved >= 5 ? 1 : 0);
  } else {
    while (vp / 10 > vm / 10) {
      lastRemoved = vr % 10;
      vr /= 10;
      vp /= 10;
      vm /= 10;
      ++removed;
    }
    digits = vr + (vr == vm || lastRemoved >= 5 ? 1 : 0);
  }
  return {digits, e10 + removed};
}

inline constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The decimal digits of `v`, two at a time, ending at `end`; returns
// where they begin.
inline char* digitsBefore(char* end, std::uint32_t v) {
  for (; v >= 100; v /= 100) {
    end -= 2;
    std::memcpy(end, kPairs + 2 * (v % 100), 2);
  }
  if (v >= 10) {
    end -= 2;
    std::memcpy(end, kPairs + 2 * v, 2);
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}

// The text of `x` at `p`, which has 32 bytes (the text is at most 15,
// "-1.17549435e-38", and its pieces are copied as blocks of 16); returns
// its end.
inline char* write(char* p, float x) {
  const std::uint32_t bits = cellan::bit_cast<std::uint32_t>(x);
  const std::uint32_t fraction = bits & 0x7fffff, exponent = (bits >> 23) & 0xff;
  // Zeros, infinities and NaNs as the standard function writes them.
  if (exponent == 0xff || (exponent == 0 && fraction == 0)) return cellan::to_chars(p, p + 32, x).ptr;
  if (bits >> 31) *p++ = '-';
  // An integer from 1 to 99999 (the summary's matrix entries and right
  // angles) is its digits: the plain text is at most 5 bytes, and the
  // scientific one at least 5 ("1e+04").
  if (exponent >= 127 && exponent < 127 + 17) {
    const std::uint32_t m2 = (std::uint32_t{1} << 23) | fraction, shift = 150 - exponent;
    if ((m2 & ((std::uint32_t{1} << shift) - 1)) == 0 && (m2 >> shift) < 100000) {
      char digits[16] = {};
      const char* const first = digitsBefore(digits + 8, m2 >> shift);
      std::memcpy(p, first, 8);
      return p + (digits + 8 - first);
    }
  }
  const Decimal d = shortestDigits(fraction, exponent);

  char digits[32] = {};
  char* const first = digitsBefore(digits + 16, d.digits);
  const std::int32_t length = static_cast<std::int32_t>(digits + 16 - first);

  // The lengths of the two notations (the sign aside): a float's decimal
  // exponent has two digits, from -45 to 38.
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
      // integer), below 10^14: its exact digits, as many as the shortest
      // digits and their zeros, and nearer to it.
      const std::uint64_t m2 = (std::uint64_t{1} << 23) | fraction;
      const std::uint64_t value = exponent >= 150 ? m2 << (exponent - 150) : m2 >> (150 - exponent);
      return cellan::to_chars(p, p + 31, value).ptr;
    }
    if (-d.exponent < length) {
      const std::int32_t whole = length + d.exponent;
      std::memcpy(p, first, 16);
      p[whole] = '.';
      std::memcpy(p + whole + 1, first + whole, 16);
      return p + length + 1;
    }
    // 0.000ddd: at most 2 + 5 zeros + 9 digits (plain is longer from
    // 10^-5 on, "0.00001" against "1e-05").
    std::memcpy(p, "0.000000", 8);
    const std::int32_t zeros = -d.exponent - length;
    std::memcpy(p + 2 + zeros, first, 16);
    return p + 2 + zeros + length;
  }
  *p = first[0];
  std::int32_t size = 1;
  if (length > 1) {
    p[1] = '.';
    std::memcpy(p + 2, first + 1, 16);
    size = length + 1;
  }
  std::int32_t e = d.exponent + length - 1;
  p += size;
  *p++ = 'e';
  *p++ = e < 0 ? '-' : '+';
  if (e < 0) e = -e;
  std::memcpy(p, kPairs + 2 * e, 2);
  return p + 2;
}

}  // namespace cellan::float_chars
