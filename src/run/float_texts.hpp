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
  // ("-2.2250738585072014e-308"), and a kept one is copied as 16 or 24.
  static constexpr std::size_t kRoom = 32;

  // Only the table of which places hold a text is cleared, 128 bytes for
  // the floats' 1024 places: clearing the places themselves, 24 KB, took
  // 25,000 of the 428,000 instructions of the worst-case deck's compact
  // summary (callgrind, 2026-12-26), and three quarters of a first-level
  // data cache of 32 KB, for some 140 texts.
  ShortestTexts() {}

  // The shortest text that reads back as `x`, at `p`; returns its end.
  [[gnu::always_inline]] char* write(char* p, Real x) {
    const Bits bits = cellan::bit_cast<Bits>(x);
    const std::size_t i = index(bits);
    const Kept& k = kept_[i];
    if ((known_[i / 64] & (std::uint64_t{1} << (i % 64))) != 0 && k.bits == bits) {
      std::memcpy(p, k.text, sizeof k.text);
      return p + k.length;
    }
    return keep(p, x, i);
  }

 private:
  // A new text, out of line so that the kept one is copied where it is
  // written.
  [[gnu::noinline]] char* keep(char* p, Real x, std::size_t i) {
    char* end;
    if constexpr (kFloat)
      end = float_chars::write(p, x);
    else
      end = cellan::to_chars(p, p + kRoom, x).ptr;
    Kept& k = kept_[i];
    known_[i / 64] |= std::uint64_t{1} << (i % 64);
    k.bits = cellan::bit_cast<Bits>(x);
    k.length = static_cast<std::uint32_t>(end - p);
    std::memcpy(k.text, p, sizeof k.text);
    return end;
  }

  static constexpr std::size_t kPlaces = std::size_t{1} << IndexBits;
  // Fibonacci hashing: the top bits of the bits times 2^w / phi.
  static std::size_t index(Bits bits) {
    if constexpr (kFloat)
      return (bits * 0x9e3779b1u) >> (32 - IndexBits);
    else
      return static_cast<std::size_t>((bits * 0x9e3779b97f4a7c15u) >> (64 - IndexBits));
  }
  // Read only where known_ has its bit.
  struct Kept {
    Bits bits;
    std::uint32_t length;
    char text[kFloat ? 16 : 24];
  };
  static_assert(sizeof(Kept::text) <= kRoom);
  static_assert(IndexBits >= 6);
  std::array<std::uint64_t, kPlaces / 64> known_{};
  Kept kept_[kPlaces];
};

using FloatTexts = ShortestTexts<float, 10>;  // 1024 texts, 24 KB
using DoubleTexts = ShortestTexts<double, 6>;  // 64 texts, 2.5 KB

}  // namespace cellan
