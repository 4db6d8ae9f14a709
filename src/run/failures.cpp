/*
 * Throws failures as exceptions that take over the strings passed in; neither function returns,
 * and the driver's Phases names the phase later.
 */
#include "cellan/failure.hpp"
#include "cellan/numeric.hpp"

namespace cellan {

void failFile(FileOperation operation, std::string fileName, std::string reason) {
  throw FileFailure{operation, std::move(fileName), std::move(reason)};
}

void failArithmetic(std::string kind, std::string function, std::string detail) {
  throw ArithmeticFailure{std::move(kind), std::move(function), std::move(detail), {}};
}

}  // namespace cellan
