// The console dialogue that names and connects the deck and the report.
#include <algorithm>
#include <string>

#include "run_state.hpp"

namespace cellan {
namespace {

// An answer becomes a 20-character field: padded with blanks or cut.
constexpr size_t kNameField = 20;

std::array<char, 20> nameField(const std::string& answer) {
  std::array<char, 20> field;
  field.fill(' ');
  std::copy_n(answer.begin(), std::min<size_t>(answer.size(), field.size()), field.begin());
  return field;
}

std::string trimmed(std::string_view s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  const size_t last = s.find_last_not_of(' ');
  return std::string(s.substr(first, last - first + 1));
}

std::string_view view(const std::array<char, 20>& field) { return {field.data(), field.size()}; }

// A console answer longer than its field opens the file of its first 20
// characters, which is rarely the one meant. (The answer is shown escaped:
// a carriage return typed into it would otherwise break the note's line.)
void noteCutAnswer(Run& run, const std::string& answer, const char* prompt) {
  const size_t last = answer.find_last_not_of(' ');
  if (last == std::string::npos || last < kNameField) return;
  run.notes.add("the answer \"" + shownText(answer.substr(0, last + 1)) + "\" to the " + prompt +
                " prompt is longer than the 20 characters of a name field, so the file \"" +
                shownText(trimmed(std::string_view(answer).substr(0, kNameField))) +
                "\" was used; give a longer path as a command-line argument and answer the prompt with a blank line");
}

// The name to connect: the field, else the next unused argument, else asked
// again on the console until one is given.
std::string nameToConnect(Run& run, const std::array<char, 20>& field, int unit) {
  std::string name = trimmed(view(field));
  if (!name.empty()) return name;
  const std::vector<std::string>& arguments = run.connections.arguments;
  if (run.argumentsUsed < arguments.size()) {
    const std::string& argument = arguments[run.argumentsUsed++];
    name = trimmed(std::string_view(argument).substr(0, std::min<size_t>(argument.size(), 80)));
  }
  while (name.empty()) {
    run.console.writeLine("File name missing or blank - please enter file name");
    run.console.writeLine("UNIT " + std::to_string(unit) + "? ");
    const std::string answer = run.console.readLine(unit == 19 ? "the deck file name" : "the report file name");
    name = trimmed(std::string_view(answer).substr(0, std::min<size_t>(answer.size(), 81)));
  }
  return name;
}

}  // namespace

void connectFiles(Run& run) {
  Console& console = run.console;

  console.writeLine("  ");
  console.writeLine("Please enter input data filename :");
  console.writeLine("  ");
  console.writeLine("?");
  const std::string deckAnswer = console.readLine("the deck file name");
  run.deckFileName = nameField(deckAnswer);
  noteCutAnswer(run, deckAnswer, "deck file name");
  console.writeLine("  ");
  console.writeLine(" Input file : " + std::string(view(run.deckFileName)));
  run.connections.connectDeck(run.deck, nameToConnect(run, run.deckFileName, 19));

  console.writeLine("  ");
  console.writeLine("Please enter output data filename :");
  console.writeLine("Existing file will be overwritten!");
  console.writeLine("  ");
  console.writeLine("?");
  const std::string reportAnswer = console.readLine("the report file name");
  run.reportFileName = nameField(reportAnswer);
  noteCutAnswer(run, reportAnswer, "report file name");
  console.writeLine("  ");
  console.writeLine(" Output file : " + std::string(view(run.reportFileName)));
  run.connections.connectReport(run.report, nameToConnect(run, run.reportFileName, 13), run.deck);

  console.writeLine(" ");
  console.writeLine(" ");
  console.writeLine("Opening file " + std::string(view(run.reportFileName)) + " for output");
  console.writeLine("  ");
  console.writeLine("CALCULATIONS HAVE BEGUN ... PLEASE WAIT");
  console.writeLine("  ");
}

void stopRun(Run& run) {
  run.report.close();
  run.deck.close();
  run.console.endLine();
  run.console.writeLine("Stop - Program terminated.");
  run.console.endLine();
}

}  // namespace cellan
