// The bits of one value as another type of the same size: std::bit_cast
// where the standard library has it, the compiler's own builtin (which
// std::bit_cast is built on) where it does not, as in the libc++ of some
// WebAssembly toolchains.
#pragma once

#include <version>

#if defined(__cpp_lib_bit_cast)
#include <bit>
#endif

namespace cellan {

#if defined(__cpp_lib_bit_cast)
using std::bit_cast;
#else
template <typename To, typename From>
constexpr To bit_cast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From), "bit_cast between types of one size");
  return __builtin_bit_cast(To, from);
}
#endif

}  // namespace cellan
