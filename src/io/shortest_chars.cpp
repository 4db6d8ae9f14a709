// The shortest round-trip text of a float or a double, by the free-format
// algorithm of Steele and White as Burger and Dybvig give it ("Printing
// floating-point numbers quickly and accurately", PLDI 1996), in exact
// integer arithmetic. A value v = f x 2^e reads back from every decimal
// strictly inside (v - gap below / 2, v + gap above / 2), and from either end
// when f is even (a reader rounds a tie to the even significand). The digits
// of v are generated one by one until a prefix, or the prefix with its last
// digit raised by one, lies inside: no shorter decimal lies there, and of
// the two the one nearer to v is taken (the even digit on an exact tie).
#include "cellan/shortest_chars.hpp"

#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>

namespace cellan::shortest {
namespace {

// An unsigned integer of up to 40 x 32 bits, least significant limb first:
// enough for the largest scaled double, 2^1024 x 10 x 4, and for the
// smallest one's scale, 2^1076 x 10.
class Big {
 public:
  explicit Big(std::uint64_t v = 0) {
    while (v != 0) {
      limb_[size_++] = static_cast<std::uint32_t>(v);
      v >>= 32;
    }
  }

  bool isZero() const { return size_ == 0; }

  void shiftLeft(int bits) {
    if (size_ == 0 || bits == 0) return;
    const int limbs = bits / 32, rest = bits % 32;
    if (rest != 0) {
      std::uint32_t carry = 0;
      for (int i = 0; i < size_; ++i) {
        const std::uint32_t next = limb_[i] >> (32 - rest);
        limb_[i] = (limb_[i] << rest) | carry;
        carry = next;
      }
      if (carry != 0) limb_[size_++] = carry;
    }
    if (limbs != 0) {
      for (int i = size_ - 1; i >= 0; --i) limb_[i + limbs] = limb_[i];
      for (int i = 0; i < limbs; ++i) limb_[i] = 0;
      size_ += limbs;
    }
  }

  void multiply(std::uint32_t m) {
    std::uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      const std::uint64_t p = std::uint64_t{limb_[i]} * m + carry;
      limb_[i] = static_cast<std::uint32_t>(p);
      carry = p >> 32;
    }
    if (carry != 0) limb_[size_++] = static_cast<std::uint32_t>(carry);
  }

  void multiplyByPowerOfTen(int k) {
    static constexpr std::uint32_t kPowers[10] = {1,      10,      100,      1000,      10000,
                                                  100000, 1000000, 10000000, 100000000, 1000000000};
    for (; k >= 9; k -= 9) multiply(kPowers[9]);
    if (k > 0) multiply(kPowers[k]);
  }

  void add(const Big& b) {
    std::uint64_t carry = 0;
    const int n = size_ > b.size_ ? size_ : b.size_;
    for (int i = 0; i < n; ++i) {
      const std::uint64_t s = std::uint64_t{i < size_ ? limb_[i] : 0u} + (i < b.size_ ? b.limb_[i] : 0u) + carry;
      limb_[i] = static_cast<std::uint32_t>(s);
      carry = s >> 32;
    }
    size_ = n;
    if (carry != 0) limb_[size_++] = static_cast<std::uint32_t>(carry);
  }

  // *this - b, for b <= *this.
  void subtract(const Big& b) {
    std::int64_t borrow = 0;
    for (int i = 0; i < size_; ++i) {
      std::int64_t d = std::int64_t{limb_[i]} - (i < b.size_ ? b.limb_[i] : 0u) - borrow;
      borrow = d < 0 ? 1 : 0;
      if (d < 0) d += std::int64_t{1} << 32;
      limb_[i] = static_cast<std::uint32_t>(d);
    }
    trim();
  }

  // The remainder; the quotient stays.
  std::uint32_t divide(std::uint32_t d) {
    std::uint64_t rest = 0;
    for (int i = size_ - 1; i >= 0; --i) {
      const std::uint64_t cur = (rest << 32) | limb_[i];
      limb_[i] = static_cast<std::uint32_t>(cur / d);
      rest = cur % d;
    }
    trim();
    return static_cast<std::uint32_t>(rest);
  }

  friend int compare(const Big& a, const Big& b) {
    if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
    for (int i = a.size_ - 1; i >= 0; --i)
      if (a.limb_[i] != b.limb_[i]) return a.limb_[i] < b.limb_[i] ? -1 : 1;
    return 0;
  }

  // compare(a + b, c)
  friend int compareSum(const Big& a, const Big& b, const Big& c) {
    Big sum = a;
    sum.add(b);
    return compare(sum, c);
  }

 private:
  void trim() {
    while (size_ > 0 && limb_[size_ - 1] == 0) --size_;
  }

  std::uint32_t limb_[40] = {};
  int size_ = 0;
};

// floor(log10(2^x)) for |x| below 1650.
int floorLog10OfPowerOfTwo(int x) { return static_cast<int>((std::int64_t{x} * 78913) >> 18); }

int bitLength(std::uint64_t v) {
  int n = 0;
  for (; v != 0; v >>= 1) ++n;
  return n;
}

struct Decimal {
  char digits[20];
  int count = 0;
  int exponent = 0;  // of the first digit: v is about 0.d1d2... x 10^(exponent + 1)
};

// The shortest digits of f x 2^e (f > 0), for a format whose normal
// significands have `significandBits` bits and whose smallest exponent e
// is `minExponent`.
Decimal shortestDigits(std::uint64_t f, int e, int significandBits, int minExponent) {
  const bool even = (f & 1) == 0;
  // The gap below is half the gap above at a power of two, except at the
  // smallest normal exponent, whose neighbour below is a denormal as far
  // away as its neighbour above.
  const bool unevenGaps = f == (std::uint64_t{1} << (significandBits - 1)) && e > minExponent;
  // v = R / S, the gaps' halves M+ / S and M- / S.
  Big r(f), s(1), mPlus(1), mMinus(1);
  if (e >= 0) {
    if (!unevenGaps) {
      r.shiftLeft(e + 1);
      s = Big(2);
      mPlus.shiftLeft(e);
      mMinus.shiftLeft(e);
    } else {
      r.shiftLeft(e + 2);
      s = Big(4);
      mPlus.shiftLeft(e + 1);
      mMinus.shiftLeft(e);
    }
  } else {
    if (!unevenGaps) {
      r.shiftLeft(1);
      s.shiftLeft(1 - e);
    } else {
      r.shiftLeft(2);
      s.shiftLeft(2 - e);
      mPlus = Big(2);
    }
  }
  // k: the smallest integer with v + gap above / 2 below 10^k (at most
  // 10^k when that end does not read back); the estimate is at most k.
  int k = floorLog10OfPowerOfTwo(e + bitLength(f) - 1);
  if (k >= 0) {
    s.multiplyByPowerOfTen(k);
  } else {
    r.multiplyByPowerOfTen(-k);
    mPlus.multiplyByPowerOfTen(-k);
    mMinus.multiplyByPowerOfTen(-k);
  }
  auto highEndInside = [&] {
    const int c = compareSum(r, mPlus, s);
    return even ? c >= 0 : c > 0;
  };
  while (highEndInside()) {
    s.multiply(10);
    ++k;
  }
  Decimal out;
  out.exponent = k - 1;
  for (;;) {
    r.multiply(10);
    mPlus.multiply(10);
    mMinus.multiply(10);
    int digit = 0;
    while (compare(r, s) >= 0) {
      r.subtract(s);
      ++digit;
    }
    const int low = compare(r, mMinus);
    const bool lowDone = even ? low <= 0 : low < 0;
    const bool highDone = highEndInside();
    if (!lowDone && !highDone) {
      out.digits[out.count++] = static_cast<char>('0' + digit);
      continue;
    }
    if (lowDone && highDone) {
      Big twice = r;
      twice.shiftLeft(1);
      const int c = compare(twice, s);
      if (c > 0 || (c == 0 && digit % 2 == 1)) ++digit;
    } else if (highDone) {
      ++digit;
    }
    out.digits[out.count++] = static_cast<char>('0' + digit);
    return out;
  }
}

// The exact decimal digits of the integer f x 2^e, into `text`; their count.
int exactInteger(std::uint64_t f, int e, char* text) {
  // An integer below 2^64 when e < 0, so f >> -e drops only zeros.
  Big v(e >= 0 ? f : f >> -e);
  if (e >= 0) v.shiftLeft(e);
  char reversed[400];
  int n = 0;
  do {
    std::uint32_t chunk = v.divide(1000000000);
    for (int i = 0; i < 9 && (chunk != 0 || !v.isZero()); ++i) {
      reversed[n++] = static_cast<char>('0' + chunk % 10);
      chunk /= 10;
    }
  } while (!v.isZero());
  if (n == 0) reversed[n++] = '0';
  for (int i = 0; i < n; ++i) text[i] = reversed[n - 1 - i];
  return n;
}

std::to_chars_result copyOut(char* first, char* last, const char* text, int size) {
  if (last - first < size) return {last, std::errc::value_too_large};
  std::memcpy(first, text, static_cast<std::size_t>(size));
  return {first + size, std::errc{}};
}

template <typename Bits>
std::to_chars_result format(char* first, char* last, Bits bits, int storedBits, int exponentBits) {
  const int bias = (1 << (exponentBits - 1)) - 1;
  const bool negative = (bits >> (storedBits + exponentBits)) != 0;
  const int biased = static_cast<int>((bits >> storedBits) & ((Bits{1} << exponentBits) - 1));
  const std::uint64_t fraction = bits & ((Bits{1} << storedBits) - 1);
  char text[64];
  int n = 0;
  if (negative) text[n++] = '-';
  if (biased == (1 << exponentBits) - 1) {
    const char* word = fraction != 0 ? "nan" : "inf";
    std::memcpy(text + n, word, 3);
    return copyOut(first, last, text, n + 3);
  }
  if (biased == 0 && fraction == 0) {
    text[n++] = '0';
    return copyOut(first, last, text, n);
  }
  const int minExponent = 1 - bias - storedBits;
  const std::uint64_t f = biased == 0 ? fraction : fraction | (std::uint64_t{1} << storedBits);
  const int e = biased == 0 ? minExponent : biased - bias - storedBits;
  const Decimal d = shortestDigits(f, e, storedBits + 1, minExponent);
  const int p = d.count, x = d.exponent;
  const int absExponent = x < 0 ? -x : x;
  const int scientificSize = p + (p > 1 ? 1 : 0) + 2 + (absExponent >= 100 ? 3 : 2);
  const int plainSize = x >= p - 1 ? x + 1 : x >= 0 ? p + 1 : p + 1 - x;
  if (plainSize <= scientificSize) {
    if (x >= p - 1) {
      // Every decimal that reads back is an integer here, and the value
      // itself is the one nearest to it.
      n += exactInteger(f, e, text + n);
    } else if (x >= 0) {
      std::memcpy(text + n, d.digits, static_cast<std::size_t>(x + 1));
      n += x + 1;
      text[n++] = '.';
      std::memcpy(text + n, d.digits + x + 1, static_cast<std::size_t>(p - x - 1));
      n += p - x - 1;
    } else {
      text[n++] = '0';
      text[n++] = '.';
      for (int i = 0; i < -x - 1; ++i) text[n++] = '0';
      std::memcpy(text + n, d.digits, static_cast<std::size_t>(p));
      n += p;
    }
    return copyOut(first, last, text, n);
  }
  text[n++] = d.digits[0];
  if (p > 1) {
    text[n++] = '.';
    std::memcpy(text + n, d.digits + 1, static_cast<std::size_t>(p - 1));
    n += p - 1;
  }
  text[n++] = 'e';
  text[n++] = x < 0 ? '-' : '+';
  if (absExponent >= 100) text[n++] = static_cast<char>('0' + absExponent / 100);
  text[n++] = static_cast<char>('0' + absExponent / 10 % 10);
  text[n++] = static_cast<char>('0' + absExponent % 10);
  return copyOut(first, last, text, n);
}

}  // namespace

std::to_chars_result to_chars(char* first, char* last, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return format(first, last, bits, 23, 8);
}

std::to_chars_result to_chars(char* first, char* last, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return format(first, last, bits, 52, 11);
}

}  // namespace cellan::shortest

namespace cellan {

#if defined(__cpp_lib_to_chars)

std::string fixedText(float value) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr);
}

std::string scientificText(float value) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, value, std::chars_format::scientific).ptr);
}

#else

namespace {

// The shortest digits of a finite value, without leading or trailing
// zeros, and the power p with value = 0.digits x 10^p; none for zero.
struct Digits {
  bool negative = false;
  std::string digits;
  int point = 0;
};

Digits digitsOf(float value) {
  char text[64];
  std::string t(text, shortest::to_chars(text, text + sizeof text, value).ptr);
  Digits d;
  if (!t.empty() && t[0] == '-') {
    d.negative = true;
    t.erase(0, 1);
  }
  int exponent = 0;
  if (const std::size_t e = t.find('e'); e != std::string::npos) {
    exponent = std::stoi(t.substr(e + 1));
    t.resize(e);
  }
  const std::size_t dot = t.find('.');
  const int whole = static_cast<int>(dot == std::string::npos ? t.size() : dot);
  if (dot != std::string::npos) t.erase(dot, 1);
  const std::size_t first = t.find_first_not_of('0');
  if (first == std::string::npos) return d;  // zero
  d.point = whole + exponent - static_cast<int>(first);
  t.erase(0, first);
  t.erase(t.find_last_not_of('0') + 1);
  d.digits = t;
  return d;
}

}  // namespace

std::string fixedText(float value) {
  const Digits d = digitsOf(value);
  std::string out = d.negative ? "-" : "";
  const int n = static_cast<int>(d.digits.size());
  if (n == 0) return out + "0";
  if (d.point <= 0) return out + "0." + std::string(static_cast<std::size_t>(-d.point), '0') + d.digits;
  if (d.point >= n) return out + d.digits + std::string(static_cast<std::size_t>(d.point - n), '0');
  return out + d.digits.substr(0, static_cast<std::size_t>(d.point)) + "." +
         d.digits.substr(static_cast<std::size_t>(d.point));
}

std::string scientificText(float value) {
  const Digits d = digitsOf(value);
  std::string out = d.negative ? "-" : "";
  if (d.digits.empty()) return out + "0e+00";
  out += d.digits.substr(0, 1);
  if (d.digits.size() > 1) out += "." + d.digits.substr(1);
  const int exponent = d.point - 1;
  const int magnitude = exponent < 0 ? -exponent : exponent;
  out += exponent < 0 ? "e-" : "e+";
  if (magnitude < 10) out += '0';
  return out + std::to_string(magnitude);
}

#endif

}  // namespace cellan
