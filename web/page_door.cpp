// The page's door to the run: the deck's bytes and the two console answers
// in through linear memory, the library's analyse() on them, and each part
// of its result readable as bytes until the next run. Nothing here
// computes; the page writes the deck and shows the parts.
#include <emscripten.h>

#include <cstddef>
#include <stdexcept>
#include <string>

#include "cellan/analyse.hpp"
#include "cellan/console.hpp"
#include "cellan/notes.hpp"

namespace {

cellan::RunResult lastRun;
std::string standardError;  // what the program writes to standard error for this run
std::string notesText;      // the notes, one a line
std::string refusal;        // why the call itself was refused (a line end in an answer)

const std::string& part(int which) {
  switch (which) {
    case 0: return lastRun.report;
    case 1: return lastRun.console;
    case 2: return standardError;
    case 3: return lastRun.summary;
    case 4: return notesText;
    default: return refusal;
  }
}

}  // namespace

extern "C" {

// Runs the deck; the exit status, or -1 when the answers were refused.
EMSCRIPTEN_KEEPALIVE int cellan_analyse(const char* deck, std::size_t deckSize, const char* deckName,
                                        const char* reportName) {
  lastRun = {};
  standardError.clear();
  notesText.clear();
  refusal.clear();
  try {
    lastRun = cellan::analyse(cellan::RunInput{std::string(deck, deckSize), deckName, reportName, true, true});
  } catch (const std::invalid_argument& e) {
    refusal = e.what();
    return -1;
  }
  cellan::TextSink err(standardError);
  cellan::writeNotes(err, lastRun.notes);
  err.write(lastRun.diagnostic);
  err.flush();
  for (const std::string& note : lastRun.notes) notesText += note + "\n";
  return lastRun.exitStatus;
}

// Part `which` of the last run (0 report, 1 console, 2 standard error,
// 3 JSON summary, 4 notes, 5 refusal): its first byte; its size in *size.
EMSCRIPTEN_KEEPALIVE const char* cellan_part(int which, std::size_t* size) {
  const std::string& text = part(which);
  *size = text.size();
  return text.data();
}

}  // extern "C"
