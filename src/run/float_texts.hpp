// The shortest decimal texts of floats, kept by their bits for the JSON
// summary. The matched matrices of a summary repeat a few entries (-2 to
// 2) and the cells they give a few lengths and angles thousands of times
// (a cubic cell has some ten distinct ones), and the shortest-text
// algorithm is most of the time of such a summary: that of the deck whose
// every matrix of range 2 matches takes 8 ms with the texts kept and 57 ms
// with std::to_chars for every float (cellan_summary_bench,
// BM_SummaryJsonEveryMatrixMatches, 2026-12-26). The lattice section's
// doubles repeat too: the worst-case deck's 41 lengths and angles that are
// not integers are 8 distinct values. A kept text is the one
// std::to_chars wrote for the same bits (a float's, float_chars::write,
// which writes the same bytes), so the bytes are the same; the test holds
// it against std::to_chars itself.
#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "cellan/bit_cast.hpp"
#include "cellan/shortest_chars.hpp"
#include "float_chars.hpp"

namespace cellan {

// `Real` is float or double; 2^IndexBits texts are kept.
template <typename Real, int IndexBits>
class ShortestTexts {
  static_assert(std::is_same_v<Real, float> || std::is_same_v<Real, double>);
  static constexpr bool kFloat = std::is_same_v<Real, float>;
  using Bits = std::conditional_t<kFloat, std::uint32_t, std::uint64_t>;

 public:
  // The bytes write may touch at `p`: the shortest text of a float is at
  // most 15 bytes ("-1.17549435e-38"), of a double 24
  // ("-2.2250738585072014e-308"), and a kept one is copied as 16 or 32.
  static constexpr std::size_t kRoom = 32;

  // Every place's bits are set to those of a value that is never looked
  // up there, ~0, whose own place holds ~0 - 1 instead (a value is looked
  // up only at index(its bits)), so that a place that holds no text never
  // matches and no other table says which do: 4 KB set for the floats'
  // 1024 places. Clearing the 24 KB of the places of bits, length and
  // text took 25,000 of the 428,000 instructions of the worst-case deck's
  // compact summary; a table of 128 bytes of which places hold a text,
  // cleared instead, cost each look-up a load and a test more: the summary
  // took 291,500 instructions with it and takes 284,000 so, the 4 KB set
  // with them (callgrind, 2026-12-26).
  ShortestTexts() {
    std::memset(bits_, 0xff, sizeof bits_);
    bits_[index(kNone)] = kNoneElsewhere;
  }

  // The shortest text that reads back as `x`, at `p`; returns its end.
  [[gnu::always_inline]] char* write(char* p, Real x) {
    const Bits bits = cellan::bit_cast<Bits>(x);
    const std::size_t i = index(bits);
    if (bits_[i] == bits) {
      std::memcpy(p, texts_[i], kText);
      return p + texts_[i][kText - 1];
    }
    return keep(p, x, i);
  }

 private:
  // A new text, out of line so that the kept one is copied where it is
  // written.
  [[gnu::noinline]] char* keep(char* p, Real x, std::size_t i) {
    bits_[i] = cellan::bit_cast<Bits>(x);
    char* const text = texts_[i];
    if constexpr (kFloat) {
      // The text is stored from its words twice, not read back from `p`,
      // where it was just stored (float_chars::Text).
      const float_chars::Text t = float_chars::text(x);
      float_chars::store(text, t);
      text[kText - 1] = static_cast<char>(t.size);
      return float_chars::store(p, t);
    } else {
      char* const end = cellan::to_chars(p, p + kRoom, x).ptr;
      std::memcpy(text, p, kText);
      text[kText - 1] = static_cast<char>(end - p);
      return end;
    }
  }

  static constexpr std::size_t kPlaces = std::size_t{1} << IndexBits;
  // Fibonacci hashing: the top bits of the bits times 2^w / phi.
  static constexpr std::size_t index(Bits bits) {
    if constexpr (kFloat)
      return (bits * 0x9e3779b1u) >> (32 - IndexBits);
    else
      return static_cast<std::size_t>((bits * 0x9e3779b97f4a7c15u) >> (64 - IndexBits));
  }
  static constexpr Bits kNone = ~Bits{0}, kNoneElsewhere = ~Bits{0} - 1;
  static_assert(index(kNone) != index(kNoneElsewhere));
  // A place's text, copied as its kText bytes, and its length in the last
  // of them, past the longest text (15 bytes for a float, 24 for a
  // double).
  static constexpr std::size_t kText = kFloat ? 16 : 32;
  static_assert(kText <= kRoom);
  static_assert(IndexBits >= 6);
  Bits bits_[kPlaces];
  char texts_[kPlaces][kText];  // read only where bits_ holds a value's bits
};

using FloatTexts = ShortestTexts<float, 10>;  // 1024 texts, 20 KB
using DoubleTexts = ShortestTexts<double, 6>;  // 64 texts, 2.5 KB

}  // namespace cellan
