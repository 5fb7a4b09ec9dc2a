// One request through COMMAND against the same through sh, and a tree copied by LCOPY
// against GNU cp -a. Each iteration starts the real programs, as the launcher does.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Gives the raw wait status, not an exit code, or -1 when the program could not be started.
int Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // The pointers borrow the strings in args, which outlive the call because the parent waits here
  // for the child.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only standard output is discarded; the child's error messages still reach the terminal.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
    waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return status;
}

// C: holds a tree of 500 small files in 10 directories and one 8 MiB file; D: is empty.
struct Drives {
  kril::test::TempDir c, d;
  // Each stream is a temporary that closes at the end of its statement, so the whole tree is
  // written before the first program starts.
  Drives() {
    for (int dir = 0; dir < 10; ++dir) {
      fs::create_directories(c.Path("tree/d" + std::to_string(dir)));
      for (int file = 0; file < 50; ++file)
        std::ofstream(c.Path("tree/d" + std::to_string(dir) + "/f" + std::to_string(file) + ".txt"))
            << std::string(2000, 'x');
    }
    std::ofstream(c.Path("tree/big.bin")) << std::string(8 << 20, 'b');
    std::string drives = "C=" + c.path() + ";D=" + d.path();
    // Spawn passes environ on, so the programs started later inherit this drive mapping.
    setenv("KRIL_DRIVES", drives.c_str(), 1);
    unsetenv("KRIL_PC_FD");
  }
};

// Built on the first call, which each user makes before its timed loop, and then shared.
Drives& TheDrives() {
  static Drives drives;
  return drives;
}

void BM_CommandEcho(benchmark::State& state) {
  // Called only for its effect: the tree and the environment are set up outside the timing.
  TheDrives();
  for (auto _ : state) Spawn({KRIL_HOME_DIR "/command", "/C", "ECHO hello"});
}
BENCHMARK(BM_CommandEcho)->Unit(benchmark::kMillisecond);

void BM_ShEcho(benchmark::State& state) {
  for (auto _ : state) Spawn({"/bin/sh", "-c", "echo hello"});
}
BENCHMARK(BM_ShEcho)->Unit(benchmark::kMillisecond);

void BM_LcopyTree(benchmark::State& state) {
  Drives& drives = TheDrives();
  for (auto _ : state) {
    Spawn({KRIL_HOME_DIR "/command", "/C", "LCOPY C:\\TREE D:\\ /R"});
    state.PauseTiming();
    // Every copy has to start with D: empty, so the result is removed while the clock is stopped.
    fs::remove_all(drives.d.Path("tree"));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LcopyTree)->Unit(benchmark::kMillisecond);

void BM_CpTree(benchmark::State& state) {
  Drives& drives = TheDrives();
  for (auto _ : state) {
    // The target is an existing directory, so cp creates "tree" inside it, where the removal below
    // expects it.
    Spawn({"cp", "-a", drives.c.Path("tree"), drives.d.path() + "/"});
    state.PauseTiming();
    fs::remove_all(drives.d.Path("tree"));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CpTree)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
