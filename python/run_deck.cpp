// run_deck: the program's run on a deck in memory (cellan::analyse).
#include <memory>
#include <string>
#include <utility>

#include "bindings.hpp"
#include "cellan/analyse.hpp"
#include "cellan/summary.hpp"

namespace cellan::python {
namespace {

// What a run gives, as Python values. The texts are the program's bytes
// taken as Latin-1, one character a byte, as the summary takes deck bytes.
struct PythonRunResult {
  py::bytes report;
  py::str console;
  py::list notes;
  py::object diagnostic;  // str, or None after a completed run
  int exitStatus = 0;
  // The summary's values, null when not asked for; its text and its dict
  // are written from them when first read, so that a run whose summary is
  // not read does not pay for it: the worst-case deck's summary text is
  // 170 KB, and its parse some 1 ms.
  std::shared_ptr<const RunSummary> summaryValues;
  py::object summaryText = py::none();  // the pretty text, as the --json file holds it
  py::object summary = py::none();      // the dict, parsed from the compact text (the same values)
};

py::str latin1(const std::string& text) {
  return py::reinterpret_steal<py::str>(PyUnicode_DecodeLatin1(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr));
}

// A text as the program's bytes, one character a byte (a column of the
// deck, a character of a console answer).
std::string latin1Bytes(const py::str& text) { return py::bytes(text.attr("encode")("latin-1")).cast<std::string>(); }

// The deck's bytes: bytes as they are, str as Latin-1, a path read whole.
std::string deckBytes(py::handle deck) {
  if (py::isinstance<py::bytes>(deck)) return deck.cast<std::string>();
  if (py::isinstance<py::str>(deck)) return latin1Bytes(py::reinterpret_borrow<py::str>(deck));
  if (py::isinstance(deck, py::module_::import("os").attr("PathLike"))) {
    py::object file = py::module_::import("builtins").attr("open")(deck, "rb");
    py::object text;
    try {
      text = file.attr("read")();
    } catch (...) {
      file.attr("close")();
      throw;
    }
    file.attr("close")();
    return text.cast<std::string>();
  }
  throw py::type_error("run_deck: the deck is str, bytes or a path (os.PathLike), not " +
                       std::string(py::str(py::type::handle_of(deck).attr("__name__"))));
}

// The summary's text in `layout`, as str.
py::str summaryTextOf(const RunSummary& values, JsonLayout layout) {
  std::string text;
  {
    py::gil_scoped_release unlocked;
    DefaultFloatingPoint defaults;
    text = summaryJson(values, layout);
  }
  return latin1(text);
}

PyObject* runError = nullptr;

PythonRunResult runDeck(const py::object& deck, bool notes, bool summary, const py::str& deckName,
                        const py::str& reportName, bool check) {
  RunInput input{deckBytes(deck), latin1Bytes(deckName), latin1Bytes(reportName), notes, false};
  input.summaryValues = summary;
  RunResult run;
  {
    py::gil_scoped_release unlocked;
    DefaultFloatingPoint defaults;
    run = analyse(input);
  }
  PythonRunResult out;
  out.report = py::bytes(run.report);
  out.console = latin1(run.console);
  for (const std::string& note : run.notes) out.notes.append(latin1(note));
  out.diagnostic = run.diagnostic.empty() ? py::none() : py::object(latin1(run.diagnostic));
  out.exitStatus = run.exitStatus;
  out.summaryValues = std::move(run.summaryValues);
  if (check && run.exitStatus != 0) {
    // The diagnostic without its leading empty line, the result beside it.
    std::string message = run.diagnostic;
    while (!message.empty() && message.front() == '\n') message.erase(0, 1);
    while (!message.empty() && message.back() == '\n') message.pop_back();
    py::object error = py::reinterpret_borrow<py::object>(runError)(latin1(message));
    error.attr("result") = py::cast(std::move(out));
    PyErr_SetObject(runError, error.ptr());
    throw py::error_already_set();
  }
  return out;
}

}  // namespace

void defineRunDeck(py::module_& m) {
  runError = PyErr_NewExceptionWithDoc(
      "cellan.RunError",
      "A run that failed (exit status 1), raised by run_deck(check=True): a deck field that is not a number, a deck "
      "cut short, an arithmetic failure of the run. str(error) is the program's diagnostic, with the deck line and "
      "columns; error.result is the RunResult, with the report records written before the failure.",
      PyExc_ValueError, nullptr);
  m.add_object("RunError", py::handle(runError));

  py::class_<PythonRunResult>(m, "RunResult", "What one run of a deck gives, as the program would.")
      .def_readonly("report", &PythonRunResult::report,
                    "bytes: the report file's bytes (records ended by CR LF); after a failure the records written "
                    "before it, b'' when none was")
      .def_readonly("console", &PythonRunResult::console, "str: the console dialogue, as on standard output")
      .def_readonly("notes", &PythonRunResult::notes,
                    "list of str: the notes, without their 'cellan: note: ' prefix ([] with notes=False)")
      .def_readonly("diagnostic", &PythonRunResult::diagnostic,
                    "str or None: what a failure writes on standard error after the notes; None for a completed run")
      .def_property_readonly(
          "summary",
          [](PythonRunResult& r) {
            // Parsed from the compact text, which has the values of the
            // pretty one in half its bytes.
            if (r.summary.is_none() && r.summaryValues)
              r.summary = py::module_::import("json").attr("loads")(summaryTextOf(*r.summaryValues, JsonLayout::Compact));
            return r.summary;
          },
          "dict or None: the JSON summary, parsed (when first read); None with summary=False")
      .def_property_readonly(
          "summary_json",
          [](PythonRunResult& r) {
            if (r.summaryText.is_none() && r.summaryValues)
              r.summaryText = summaryTextOf(*r.summaryValues, JsonLayout::Pretty);
            return r.summaryText;
          },
          "str or None: the JSON summary's text, as the program's --json file holds it (written when first read); "
          "None with summary=False")
      .def_readonly("exit_status", &PythonRunResult::exitStatus, "int: 0, or 1 after a failure")
      .def("__repr__", [](const PythonRunResult& r) {
        return "<cellan.RunResult exit_status=" + std::to_string(r.exitStatus) + ", " +
               std::to_string(py::len(r.report)) + " report bytes, " + std::to_string(py::len(r.notes)) + " notes>";
      });

  m.def("run_deck", &runDeck, py::arg("deck"), py::kw_only(), py::arg("notes") = true, py::arg("summary") = true,
        py::arg("deck_name") = "deck.txt", py::arg("report_name") = "report.txt", py::arg("check") = false,
        R"(Runs a deck as the program does, in memory, and returns a RunResult.

deck         the deck: str (each character one column, encoded as Latin-1),
             bytes, or a path (os.PathLike) whose file is read; an unreadable
             file raises OSError.
notes        whether RunResult.notes is wanted.
summary      whether RunResult.summary, the JSON summary, is wanted.
deck_name, report_name
             the two console answers the dialogue echoes (no file is opened
             or written; each is one line, cut to 20 characters as typed).
check        raise RunError (a ValueError) when the run fails, instead of
             returning a result with exit_status 1.

The report, console text, notes, diagnostic and exit status are the bytes the
program gives for the same deck and answers. The interpreter's lock is
released during the run, so threads can run decks at once.)");
}

}  // namespace cellan::python
