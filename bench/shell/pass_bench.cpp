// A pass of the file manager as the launcher starts it: the process starts, scans and
// sorts both panels, draws them and takes its first key (F10, waiting in the keyboard
// buffer), then leaves writing KRIL.TMP. Compared in the same run with `ls -l` of the
// same two directories. Also the CPU the running file manager uses while idle.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/command/process.h"
#include "platform/pc/bios.h"
#include "platform/pc/pc.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Tree {
  fs::path root;  // drive C:
  Tree() {
    root = fs::temp_directory_path() / ("kril-bench-" + std::to_string(getpid()));
    fs::create_directories(root / "home");
    for (auto [name, count] : {std::pair{"small", 1000}, std::pair{"large", 50000}}) {
      fs::create_directories(root / name);
      for (int i = 0; i < count; ++i)
        std::ofstream(root / name / ("f" + std::to_string(i) + ".txt")) << i;
    }
    // KRIL.TMP: left panel C:\SMALL\, right panel C:\LARGE\, defaults otherwise.
    std::vector<char> record(2003, 0);
    auto put = [&](size_t offset, const std::string& text) {
      record[offset] = static_cast<char>(text.size());
      std::copy(text.begin(), text.end(), record.begin() + offset + 1);
    };
    put(0, "C:\\SMALL\\");
    put(81, "C:\\LARGE\\");
    put(567, "*.*");
    record[1993] = record[1995] = record[1999] = 1;
    std::ofstream(root / "home" / "kril.tmp", std::ios::binary).write(record.data(), 2003);
    std::ofstream(root / "home" / "kril.sel", std::ios::binary) << "\r\n\r\n\r\n";
    // E: holds the programs, so the command interpreter can start the file manager.
    setenv("KRIL_DRIVES", ("C=" + root.string() + ";E=" + KRIL_HOME_DIR).c_str(), 1);
  }
  ~Tree() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

Tree& TheTree() {
  static Tree tree;
  return tree;
}

pid_t Spawn(const std::vector<std::string>& words, bool quiet) {
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// CPU seconds of all waited-for children so far.
double ChildCpu() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](timeval t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> FileManagerWords() {
  return {std::string(KRIL_HOME_DIR) + "/krilmain", "4096", "82", "C:\\HOME\\", ""};
}

// Esc, then F10: the first turn ends the pass (an error box, which would wait, takes the
// Esc instead).
void PushKeys() {
  bios::PushKey(0x011B);
  bios::PushKey(0x4400);
}

void SetPassBuffer() {
  uint8_t* buffer = pc::At(pc::kLauncherSegment, pc::kCommandBufferOffset);
  std::string later = "///";
  buffer[0] = 3;
  std::copy(later.begin(), later.end(), buffer + 1);
}

void BM_FileManagerPass(benchmark::State& state) {
  TheTree();
  static bool shared = pc::CreateShared(false, 50);
  if (!shared) state.SkipWithError("no shared PC memory");
  double cpu = ChildCpu();
  for (auto _ : state) {
    SetPassBuffer();
    PushKeys();
    int code = Wait(Spawn(FileManagerWords(), false));
    if (code != 0) state.SkipWithError("the file manager failed");
  }
  state.counters["child_cpu_ms"] =
      benchmark::Counter((ChildCpu() - cpu) * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FileManagerPass)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same pass as the launcher runs it: the command interpreter started with "/C" and the
// file manager's command line.
void BM_FileManagerPassThroughInterpreter(benchmark::State& state) {
  TheTree();
  static bool shared = pc::CreateShared(false, 50);
  if (!shared) state.SkipWithError("no shared PC memory");
  std::string tail = "/C E:\\KRILMAIN.EXE 4096 82 C:\\HOME\\ ";
  double cpu = ChildCpu();
  for (auto _ : state) {
    SetPassBuffer();
    PushKeys();
    if (dos::Exec("E:\\COMMAND.EXE", tail) != 0) state.SkipWithError("no command interpreter");
  }
  state.counters["child_cpu_ms"] =
      benchmark::Counter((ChildCpu() - cpu) * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FileManagerPassThroughInterpreter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LsLongOfBothDirectories(benchmark::State& state) {
  Tree& tree = TheTree();
  double cpu = ChildCpu();
  for (auto _ : state) {
    Wait(Spawn({"/bin/ls", "-l", (tree.root / "small").string()}, true));
    Wait(Spawn({"/bin/ls", "-l", (tree.root / "large").string()}, true));
  }
  state.counters["child_cpu_ms"] =
      benchmark::Counter((ChildCpu() - cpu) * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LsLongOfBothDirectories)->Unit(benchmark::kMillisecond)->UseRealTime();

double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  // Fields 14 and 15: user and system time in clock ticks.
  for (int i = 1; i <= 13; ++i) stat >> field;
  long user = 0, system = 0;
  stat >> user >> system;
  return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

void BM_IdleCpuOverTenSeconds(benchmark::State& state) {
  TheTree();
  static bool shared = pc::CreateShared(false, 50);
  if (!shared) state.SkipWithError("no shared PC memory");
  double percent = 0;
  for (auto _ : state) {
    SetPassBuffer();
    pid_t pid = Spawn(FileManagerWords(), false);
    std::this_thread::sleep_for(std::chrono::seconds(2));  // start-up done
    double before = CpuSeconds(pid);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    double after = CpuSeconds(pid);
    percent = (after - before) / 10.0 * 100.0;
    bios::PushKey(0x4400);
    pc::NotifyKey();
    if (Wait(pid) != 0) state.SkipWithError("the file manager failed");
  }
  state.counters["cpu_percent"] = percent;
}
BENCHMARK(BM_IdleCpuOverTenSeconds)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
