// Paired start-up timing: runs each command once per round, in turn, for
// many rounds, so that a drift of the machine (frequency, other load) hits
// every command alike; prints the median wall time, CPU time and minor page
// faults of each and their ratios to the first command.
//
//   startup_pairing ROUNDS DIR STDIN -- NAME [+FILE] [=STATUS] PROGRAM ARG... [-- ...]...
//
// Every command runs in DIR with standard input from the file STDIN and its
// output thrown away. +FILE names a file of DIR removed before each run of
// that command (outside the timing), so that the command finds it absent.
// =STATUS is the exit status the command must end with (0 unless given); a
// command that ends otherwise is marked FAILED.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Command {
  std::string name;
  std::vector<std::string> argv;
  std::string removedBefore;
  int expectedStatus = 0;
  std::vector<double> wall, cpu, faults;
  int failures = 0;
};

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

void runOnce(Command& c, const std::string& dir, const std::string& input) {
  if (!c.removedBefore.empty()) ::unlink((dir + "/" + c.removedBefore).c_str());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (auto& a : c.argv) argv.push_back(a.data());
  argv.push_back(nullptr);
  timespec start{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = 0;
  int status = 0;
  rusage usage{};
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0 || wait4(pid, &status, 0, &usage) < 0) {
    std::perror(argv[0]);
    std::exit(2);
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != c.expectedStatus) ++c.failures;
  c.wall.push_back(static_cast<double>(end.tv_sec - start.tv_sec) + static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9);
  c.cpu.push_back(seconds(usage.ru_utime) + seconds(usage.ru_stime));
  c.faults.push_back(static_cast<double>(usage.ru_minflt));
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6 || std::string(argv[4]) != "--") {
    std::fprintf(stderr, "usage: %s ROUNDS DIR STDIN -- NAME [+FILE] [=STATUS] PROGRAM ARG... [-- ...]...\n", argv[0]);
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  const std::string dir = argv[2], input = argv[3];
  std::vector<Command> commands;
  for (int i = 5; i < argc; ++i) {
    if (std::string(argv[i]) == "--" || commands.empty()) {
      if (std::string(argv[i]) == "--") ++i;
      if (i + 1 >= argc) break;
      commands.push_back({argv[i], {}, "", 0, {}, {}, {}, 0});
      if (argv[i + 1][0] == '+' && i + 2 < argc) commands.back().removedBefore = argv[++i] + 1;
      if (argv[i + 1][0] == '=' && i + 2 < argc) commands.back().expectedStatus = std::atoi(argv[++i] + 1);
      commands.back().argv.push_back(argv[++i]);
    } else {
      commands.back().argv.push_back(argv[i]);
    }
  }
  for (auto& c : commands) runOnce(c, dir, input);  // warm the page cache
  for (auto& c : commands) c.wall.clear(), c.cpu.clear(), c.faults.clear();
  for (int r = 0; r < rounds; ++r)
    for (auto& c : commands) runOnce(c, dir, input);
  const double baseWall = median(commands.front().wall), baseCpu = median(commands.front().cpu);
  std::printf("%-28s %10s %8s %10s %8s %8s\n", "command", "wall ms", "ratio", "cpu ms", "ratio", "faults");
  for (const auto& c : commands) {
    const double w = median(c.wall), u = median(c.cpu);
    std::printf("%-28s %10.3f %8.2f %10.3f %8.2f %8.0f%s\n", c.name.c_str(), w * 1e3, w / baseWall, u * 1e3, u / baseCpu,
                median(c.faults), c.failures ? "  (FAILED)" : "");
  }
  return 0;
}
