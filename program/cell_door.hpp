// The program's door for cells kept as crystallographers keep them: --cell
// on the command line, --cif files, and --cells files of many cells. A
// single cell runs as the deck it makes, with the report on standard output
// or in REPORT; many cells run in one process, as JSON Lines.
#pragma once

#include "cellan/command_line.hpp"
#include "cellan/console.hpp"

namespace cellan {

// Whether the command line names a cell instead of a deck.
bool asksForCells(const CommandLine& commandLine);

// Runs it; returns the exit status.
int runCellDoor(const CommandLine& commandLine, Terminal terminal);

}  // namespace cellan
