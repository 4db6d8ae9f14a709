// A whole run at matrix range 2 with every phase on (the worst case the
// program allows), in-process and as a process, beside a bare process start:
// the same binary on a deck whose cell is rejected at once, and /bin/true.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "program/program.hpp"

namespace {

// Silicon, all-face-centred, every switch 0 and range 2: the reflection
// listing, the user matrix, the range-2 enumeration, the reduction and the
// Buerger test all run. `a` is the ten columns of the first axis.
std::string deck(const char* a) {
  // The label before `a` fills columns 1-10, so `a` takes 11-20 and the other two axes end at
  // columns 40 and 60. With "  5.430700", two blanks and eight characters, the first axis ends at
  // column 20 like the values below it; a shorter or longer `a` would shift the rest of the line.
  return std::string(
             "SILICON, DIAMOND STRUCTURE, FD-3M\n"
             "SWITCH 1: 0 = REFLECTION LIST                                        0\n"
             "SWITCH 2: 0 = TRANSFORM BY THE MATRIX OF LINES 21-23                 0\n"
             "SWITCH 3: 0 = MATRIX MULTIPLICITY TEST                               0\n"
             "SWITCH 4: 0 = PRIMITIVE AND NIGGLI CELL                              0\n"
             "SWITCH 5: 0 = BUERGER TEST                                           0\n"
             "MATRIX RANGE (LARGEST ENTRY)                                         2\n"
             "A B C     ") +
         a +
         "            5.430700            5.430700\n"
         "ANGLES     90.000000           90.000000           90.000000\n"
         "ERRORS ON THE CELL PARAMETERS:\n"
         "ERR ABC     0.001000            0.001000            0.001000\n"
         "ERR ANG     0.050000            0.050000            0.050000\n"
         "HKL MAX     3            3            3            1.000000\n"
         "WAVELENGTH (CU K-ALPHA1)                                    1.540598\n"
         "ERROR ON THETA (DEGREES)                                    0.0100\n"
         "CENTRING: 1 P, 2 C, 3 I, 4 F                                         4\n"
         "FREE LINE\n"
         "FREE LINE\n"
         "USER MATRIX\n"
         "FREE LINE\n"
         "ROW 1           1.00                0.00                0.00\n"
         "ROW 2           0.00                1.00                0.00\n"
         "ROW 3           0.00                0.00                1.00\n";
}

// Holds the input files of all the runs in a temporary directory, written once by the constructor
// and removed by the destructor, so that the timed loops only read them.
class BenchDir {
 public:
  BenchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cellan-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    // Must come before the writes below, since file() builds its paths from path_.
    path_ = pattern;
    write("range2.deck", deck("  5.430700"));
    // Differs from the other deck in the first axis alone, 0.500000 for 5.430700, so the two
    // process benchmarks differ only in what the program does with the cell.
    write("rejected.deck", deck("  0.500000"));
    write("answers", "\n\n");
  }
  ~BenchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const {
    // The stream is a temporary that is closed at the end of the statement, so the bytes are in
    // the file before a run opens it.
    std::ofstream(file(name), std::ios::binary) << bytes;
  }

 private:
  std::string path_;
};

const BenchDir& dir() {
  static BenchDir d;
  return d;
}

void inProcess(benchmark::State& state, const char* deckName) {
  // Built before the loop, so that the making of the directory and its decks, done by the first
  // call of dir(), is not timed.
  const std::vector<std::string> args = {dir().file(deckName), dir().file("report.txt")};
  for (auto _ : state) {
    // Two empty lines, the same answers as the file "answers" gives to the process runs; a new
    // stream each time because a run uses it up.
    std::istringstream in("\n\n");
    std::ostringstream out, err;
    if (cellan::runProgram(args, in, out, err) != 0) state.SkipWithError("the run failed");
  }
}

// fork, exec and wait, with the answers on standard input and the console
// output thrown away.
int spawn(const std::string& program, const std::vector<std::string>& args) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Opened anew in each child, so every run reads the answers from the start of the file.
    const int in = ::open(dir().file("answers").c_str(), O_RDONLY);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(in, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    // execv wants pointers to non-const characters but does not change the strings, so the casts
    // are harmless. The program's path comes first, as argument 0, and a null pointer must end the
    // list.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A run that ends with status 0 gives 0, a failed execv gives 127 and a child killed by a signal
  // gives -1, so the caller need only compare with 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each iteration times the fork, the redirections, the exec, the program and the wait together;
// the bare starts below show how much of that is not calculation.
void asProcess(benchmark::State& state, const std::string& program, const std::vector<std::string>& args) {
  for (auto _ : state)
    if (spawn(program, args) != 0) state.SkipWithError("the process failed");
}

void BM_WholeRunRange2InProcess(benchmark::State& state) { inProcess(state, "range2.deck"); }
void BM_WholeRunRange2Process(benchmark::State& state) {
  asProcess(state, CELLAN_BINARY, {dir().file("range2.deck"), dir().file("report.txt")});
}
// A rejected cell still ends with exit status 0, which asProcess requires. What remains is the
// start of the binary, the reading of the deck and the rejection.
void BM_BareStartRejectedCellProcess(benchmark::State& state) {
  asProcess(state, CELLAN_BINARY, {dir().file("rejected.deck"), dir().file("report.txt")});
}
// Takes the same path through spawn() with a program that does nothing, which gives the floor for
// any process measured here.
void BM_BareStartBinTrue(benchmark::State& state) { asProcess(state, "/bin/true", {}); }

}  // namespace

BENCHMARK(BM_WholeRunRange2InProcess)->Unit(benchmark::kMicrosecond);
// The process benchmarks go by wall time, because the CPU time of the measuring thread leaves out
// what the children use.
BENCHMARK(BM_WholeRunRange2Process)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BareStartRejectedCellProcess)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BareStartBinTrue)->Unit(benchmark::kMicrosecond)->UseRealTime();
