// Running the program in tests: in-process through runProgram, or as the
// built binary with console answers on standard input.
#pragma once

#include <string>
#include <vector>

namespace cellan::testing {

struct RunResult {
  int status = -1;
  std::string console;      // standard output
  std::string diagnostics;  // standard error
  std::string report;       // the report file's bytes after the run ("" when absent)
};

// A fresh directory for one test, removed with the object.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;  // "" when absent
  bool exists(const std::string& name) const;

 private:
  std::string path_;
};

// Runs the analysis in-process on `deck`, with the report at report.txt in
// a scratch directory (names are given as command-line substitutes).
RunResult runDeck(const std::string& deck);

// Runs the built binary in `dir` with `stdinText` and `arguments`; the
// report is read from `reportName` inside `dir`.
RunResult runBinary(const std::string& dir, const std::string& stdinText, const std::vector<std::string>& arguments,
                    const std::string& reportName);

// Conditions imposed on the program's process, for fault injection.
struct ProcessConditions {
  // Started as root, the program runs as user nobody instead, so that file
  // permissions bind (the directory must then be open to others).
  bool unprivileged = false;
  // A limit on the size of any file the program writes (RLIMIT_FSIZE, with
  // SIGXFSZ ignored): a write beyond it fails as on a full disk. -1: none.
  long long fileSizeLimit = -1;
  // A run still going after this many seconds is killed (SIGALRM), so a
  // program that waits or loops fails its test instead of hanging it; the
  // status is then -1. 0: no limit.
  unsigned timeoutSeconds = 0;
};
RunResult runBinary(const std::string& dir, const std::string& stdinText, const std::vector<std::string>& arguments,
                    const std::string& reportName, const ProcessConditions& conditions);

// Standard error without its note lines ("cellan: note: ..."): what is left
// of a run that completes is empty.
std::string withoutNotes(const std::string& diagnostics);

// Records of a report, split at CR LF, without the line ends.
std::vector<std::string> reportRecords(const std::string& report);

}  // namespace cellan::testing
