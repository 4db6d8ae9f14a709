// The shortest decimal texts of floats, kept by their bits for the JSON
// summary. The matched matrices of a summary repeat a few entries (-2 to
// 2) and the cells they give a few lengths and angles thousands of times
// (a cubic cell has some ten distinct ones), and the shortest-text
// algorithm is most of the time of such a summary: that of the deck whose
// every matrix of range 2 matches takes 8 ms with the texts kept and 57 ms
// with std::to_chars for every float (cellan_summary_bench,
// BM_SummaryJsonEveryMatrixMatches, 2026-12-26). A kept text is the one
// std::to_chars wrote for the same bits, so the bytes are the same; the
// test holds it against std::to_chars itself.
#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cellan/bit_cast.hpp"
#include "cellan/shortest_chars.hpp"

namespace cellan {

class FloatTexts {
 public:
  // The bytes write may touch at `p`: the shortest text of a float is at
  // most 15 ("-1.17549435e-38"), and a kept one is copied as 16.
  static constexpr std::size_t kRoom = 32;

  // The shortest text that reads back as `x`, at `p`; returns its end.
  char* write(char* p, float x) {
    const std::uint32_t bits = cellan::bit_cast<std::uint32_t>(x);
    Kept& k = kept_[(bits * 0x9e3779b1u) >> (32 - kIndexBits)];
    if (k.bits == bits && k.length != 0) {
      std::memcpy(p, k.text, sizeof k.text);
      return p + k.length;
    }
    char* end = cellan::to_chars(p, p + kRoom, x).ptr;
    k.bits = bits;
    k.length = static_cast<std::uint32_t>(end - p);
    std::memcpy(k.text, p, sizeof k.text);
    return end;
  }

 private:
  struct Kept {
    std::uint32_t bits = 0;
    std::uint32_t length = 0;  // 0: nothing kept here yet
    char text[16];
  };
  static constexpr int kIndexBits = 10;  // 1024 texts, 24 KB
  std::array<Kept, std::size_t{1} << kIndexBits> kept_{};
};

}  // namespace cellan#include "cellan/shortest_chars.hpp"
#include "cellan/bit_cast.hpp"

