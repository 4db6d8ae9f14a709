// The shortest decimal text that reads back as the same float or double,
// as std::to_chars(first, last, value) writes it: plain notation or
// scientific, whichever is shorter (plain on a tie), the digits nearest to
// the value among the shortest, an integer value in plain notation written
// exactly. The standard function where the library has it; the project's
// own where it does not (the libc++ of some WebAssembly toolchains).
#pragma once

#include <charconv>
#include <string>
#include <version>

namespace cellan {

namespace shortest {
// The project's own: the same text as the standard function, built and
// tested everywhere, used where the library lacks the standard one.
std::to_chars_result to_chars(char* first, char* last, float value);
std::to_chars_result to_chars(char* first, char* last, double value);
}  // namespace shortest

#if defined(__cpp_lib_to_chars)
using std::to_chars;
#else
using std::to_chars;  // the integers'
using shortest::to_chars;
#endif

// The shortest text that reads back as `value` in plain notation, and in
// scientific notation: what std::to_chars writes with chars_format::fixed
// and ::scientific. Where the library lacks them, the same digits (the
// shortest that read back) are placed in each notation.
std::string fixedText(float value);
std::string scientificText(float value);

}  // namespace cellan
