#include "decimal_rounding.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace cellan::decimal {
namespace {

// A broken invariant of the digit arithmetic below; each carries its proof.
void require(bool holds, const char* what) {
  if (!holds) throw std::logic_error(std::string("decimal rounding: ") + what);
}

// Adds one unit at the last of `count` decimal digits; returns true when
// the carry runs off the front (they were all nines).
bool incrementDigits(char* digits, int count) {
  for (int i = count; i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  return true;
}

constexpr int kSignificant = 17;  // the 16 kept and the one that decides their rounding

// Writes the decimal digits of `integer` into `out`, most significant first;
// returns their number.
template <typename Unsigned>
int integerDigits(Unsigned integer, char* out) {
  char reversed[48];
  int n = 0;
  while (integer > 0) {
    reversed[n++] = static_cast<char>('0' + static_cast<int>(integer % 10));
    integer /= 10;
  }
  for (int i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
  return n;
}

// The first 17 significant decimal digits of |value|, truncated, and the
// decimal exponent of the first: |value| = d0.d1d2... * 10^exponent.
// Exact: a float is M * 2^e with M below 2^24, so its integer part fits in
// 128 bits and its fraction has -e binary digits.
template <typename Unsigned>
void digitsOf(std::uint32_t mantissa, int e, char* digits, int& exponent) {
  const int fractionBits = e >= 0 ? 0 : -e;
  const Unsigned mask = fractionBits ? (static_cast<Unsigned>(1) << fractionBits) - 1 : 0;
  const Unsigned integer = e >= 0 ? static_cast<Unsigned>(mantissa) << e : static_cast<Unsigned>(mantissa) >> fractionBits;
  Unsigned rest = e >= 0 ? 0 : static_cast<Unsigned>(mantissa) & mask;
  char whole[48];
  const int wholeCount = integerDigits(integer, whole);
  exponent = wholeCount - 1;
  int n = std::min(wholeCount, kSignificant);
  std::copy_n(whole, n, digits);
  while (n < kSignificant) {
    if (rest == 0) {
      std::fill(digits + n, digits + kSignificant, '0');
      return;
    }
    rest *= 10;
    const char digit = static_cast<char>('0' + static_cast<int>(rest >> fractionBits));
    rest &= mask;
    if (n == 0 && digit == '0') {
      --exponent;  // a leading zero of the fraction is not significant
      continue;
    }
    digits[n++] = digit;
  }
}

// The first 17 significant digits of |value| (nonzero, finite), the first
// of them not 0.
void exactDigits(float value, char* digits, int& exponent) {
  int binaryExponent = 0;
  const float fraction = std::frexp(std::fabs(value), &binaryExponent);
  const auto mantissa = static_cast<std::uint32_t>(std::ldexp(fraction, 24));
  const int e = binaryExponent - 24;
  if (e >= -60 && e <= 39) {
    digitsOf<std::uint64_t>(mantissa, e, digits, exponent);  // the usual magnitudes, 1e-11 to 1e19
  } else if (e >= -124) {
    digitsOf<unsigned __int128>(mantissa, e, digits, exponent);
  } else {
    // Below 2^-100 the fraction needs more than 128 bits; glibc prints a
    // double's expansion exactly, and a float converts to double exactly.
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%.119e", std::fabs(static_cast<double>(value)));
    int n = 0;
    const char* p = buffer;
    for (; *p && *p != 'e'; ++p)
      if (*p != '.' && n < kSignificant) digits[n++] = *p;
    exponent = std::atoi(p + 1);
  }
}

}  // namespace

int exactScaledMagnitude(float value, int decimals, char* out) {
  require(std::isfinite(value) && decimals >= 0 && decimals <= kMaxDecimals, "a value or d outside the domain");
  if (value == 0) {
    out[0] = '0';
    return 1;
  }
  char digits[kSignificant];
  int exponent = 0;
  exactDigits(value, digits, exponent);
  // Step one, 16 significant digits. The carry cannot run off the front: it
  // would need sixteen nines and a 17th digit of 5 or more, so a float within
  // 5e-17 of itself below a power of ten. The interval is far narrower than
  // the spacing of floats (2^-24 of the value), so the only candidate below
  // 10^q is the float just below the one nearest 10^q; the test
  // NoFloatLiesJustBelowAPowerOfTen checks those for every q of the range.
  const bool carriedOff = digits[16] >= '5' && incrementDigits(digits, 16);
  require(!carriedOff, "sixteen nines rounded up");
  // Step two, half away from zero at the d-th decimal. The 16 digits as an
  // integer D: |value| = D * 10^(exponent - 15), so times 10^decimals the
  // point falls after `kept` digits of D.
  const int kept = 16 + exponent - 15 + decimals;
  if (kept >= 16) {
    std::copy_n(digits, 16, out);
    std::fill(out + 16, out + kept, '0');
    return kept;
  }
  if (kept < 0) {
    out[0] = '0';
    return 1;
  }
  const bool up = digits[kept] >= '5';
  if (kept == 0) {
    out[0] = up ? '1' : '0';
    return 1;
  }
  std::copy_n(digits, kept, out);
  int n = kept;
  if (up && incrementDigits(out, n)) {
    std::copy_backward(out, out + n, out + n + 1);
    out[0] = '1';
    ++n;
  }
  // No leading zero to strip: the first digit of D is not 0, an increment
  // never turns a digit into 0 without carrying past it, and a carry off
  // the front puts a 1 there.
  require(out[0] != '0', "a leading zero");
  return n;
}

}  // namespace cellan::decimal
