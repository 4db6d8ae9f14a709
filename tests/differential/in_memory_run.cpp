// The library call dressed as the program, for the differential: the two
// names typed on standard input, the deck's bytes read from the first, and
// the call's results written where the program would write them (the report
// to the second name, the console to standard output, the notes and the
// diagnostic to standard error, the summary to the file after --json; after
// --compact-json, the summary in its compact layout, as the batch asks it).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "cellan/analyse.hpp"

int main(int argc, char** argv) {
  std::string summaryPath;
  cellan::RunInput input;
  if (argc == 3 && (std::string(argv[1]) == "--json" || std::string(argv[1]) == "--compact-json")) {
    summaryPath = argv[2];
    input.compactSummary = std::string(argv[1]) == "--compact-json";
  } else if (argc != 1) {
    std::cerr << "usage: cellan_in_memory [--json FILE | --compact-json FILE] < two names\n";
    return 2;
  }
  std::getline(std::cin, input.deckName);
  std::getline(std::cin, input.reportName);
  std::ifstream deck(input.deckName, std::ios::binary);
  std::ostringstream bytes;
  bytes << deck.rdbuf();
  input.deck = bytes.str();
  input.summary = !summaryPath.empty();
  const cellan::RunResult r = cellan::analyse(input);
  std::ofstream(input.reportName, std::ios::binary) << r.report;
  if (!summaryPath.empty()) std::ofstream(summaryPath, std::ios::binary) << r.summary;
  std::cout << r.console << std::flush;
  for (const std::string& note : r.notes) std::cerr << "cellan: note: " << note << "\n";
  std::cerr << r.diagnostic << std::flush;
  return r.exitStatus;
}
