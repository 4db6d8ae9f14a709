/*
 * Gives tests a scratch directory and two ways to run the program, both ending in a RunResult.
 * runDeck calls runProgram in this process with string streams as the console, while runBinary
 * forks, redirects the standard streams to files in the directory and reads them back once the
 * child has ended. The remaining functions cut the captured text into the pieces that tests
 * compare.
 */
#include "run_helpers.hpp"

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "program/program.hpp"

namespace cellan::testing {

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "cellan-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so the path is taken from pattern only afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(file(name), std::ios::binary);
  out << bytes;
}

std::string ScratchDir::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  if (!in) return "";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool ScratchDir::exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

RunResult runDeck(const std::string& deck) {
  ScratchDir dir;
  dir.write("deck.txt", deck);
  // Two empty lines are ready as console input; a further read meets end of input.
  std::istringstream in("\n\n");
  std::ostringstream out, err;
  RunResult r;
  r.status = runProgram({dir.file("deck.txt"), dir.file("report.txt")}, in, out, err);
  r.console = out.str();
  r.diagnostics = err.str();
  r.report = dir.read("report.txt");
  return r;
}

namespace {
// A file that cannot be opened reads as "".
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

RunResult runBinary(const std::string& dir, const std::string& stdinText, const std::vector<std::string>& arguments,
                    const std::string& reportName) {
  return runBinary(dir, stdinText, arguments, reportName, ProcessConditions{});
}

RunResult runBinary(const std::string& dir, const std::string& stdinText, const std::vector<std::string>& arguments,
                    const std::string& reportName, const ProcessConditions& conditions) {
  const std::string in = dir + "/.stdin", out = dir + "/.stdout", err = dir + "/.stderr";
  {
    // The inner block closes the stream, so the whole input is on disk before the child opens it.
    std::ofstream f(in, std::ios::binary);
    f << stdinText;
  }
  const pid_t pid = ::fork();
  // The child leaves only through exec or _exit, which skips the exit handlers and buffer flushes
  // inherited from the test process. Status 127 means that chdir or exec failed, 126 that a
  // condition could not be imposed.
  if (pid == 0) {
    // The redirections below open paths built from dir after this change of directory, so dir must
    // be absolute.
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    std::freopen(in.c_str(), "rb", stdin);
    std::freopen(out.c_str(), "wb", stdout);
    std::freopen(err.c_str(), "wb", stderr);
    if (conditions.fileSizeLimit >= 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      // Soft and hard limit are equal, so an unprivileged program cannot raise its own limit
      // again.
      const rlimit limit{static_cast<rlim_t>(conditions.fileSizeLimit), static_cast<rlim_t>(conditions.fileSizeLimit)};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    // Groups go first and the user last, because after setuid the process may no longer change its
    // groups.
    if (conditions.unprivileged && ::geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(126);
    }
    if (conditions.timeoutSeconds > 0) ::alarm(conditions.timeoutSeconds);  // survives the exec
    // A cross-built program starts through its emulator (CELLAN_EMULATOR,
    // words separated by blanks, empty for a native build).
    std::vector<std::string> words;
    std::istringstream emulator(CELLAN_EMULATOR);
    for (std::string word; emulator >> word;) words.push_back(word);
    words.push_back(CELLAN_BINARY);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must not change from here on.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  RunResult r;
  // A child ended by a signal, such as the alarm, has no exit code and gives -1.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.console = slurp(out);
  r.diagnostics = slurp(err);
  r.report = reportName.empty() ? "" : slurp(dir + "/" + reportName);
  std::remove(in.c_str());
  std::remove(out.c_str());
  std::remove(err.c_str());
  return r;
}

// Each line keeps its "\n", so "cellan: note: a\nfailed\n" gives "failed\n"; a last line without
// one is handled too.
std::string withoutNotes(const std::string& diagnostics) {
  std::string rest;
  size_t start = 0;
  while (start < diagnostics.size()) {
    const size_t end = diagnostics.find('\n', start);
    const std::string line = diagnostics.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
    if (!line.starts_with("cellan: note: ")) rest += line;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return rest;
}

// "A\r\n\r\nB" gives "A", "" and "B". A final CR LF adds no empty record, and a lone "\n" stays
// inside its record.
std::vector<std::string> reportRecords(const std::string& report) {
  std::vector<std::string> records;
  size_t start = 0;
  while (start < report.size()) {
    const size_t end = report.find("\r\n", start);
    if (end == std::string::npos) {
      records.push_back(report.substr(start));
      break;
    }
    records.push_back(report.substr(start, end - start));
    start = end + 2;
  }
  return records;
}

}  // namespace cellan::testing
