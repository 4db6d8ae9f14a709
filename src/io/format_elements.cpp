/*
 * Throws std::logic_error for a malformed format description, quoting its text and the reason.
 */
#include <stdexcept>
#include <string>

#include "cellan/format.hpp"

namespace cellan {

void rejectFormat(std::string_view text, const char* why) {
  throw std::logic_error("malformed format " + std::string(text) + ": " + why);
}

}  // namespace cellan
