/*
 * Passes the arguments after argv[0] and the standard streams to runProgram, returning its result.
 */
#include <iostream>
#include <string>
#include <vector>

#include "cellan/run.hpp"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return cellan::runProgram(arguments, std::cin, std::cout, std::cerr);
}
