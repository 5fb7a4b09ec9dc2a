// KRILVIEW at the end of a 4 GiB file: the time of one PgDn and one PgUp against
// `tail -n 23` of the same file, and the viewer's peak memory on a 4 GiB file against a
// 4 KiB one. The 4 GiB file is sparse: a hole (read as one line of zero bytes) and then
// 2000 lines of text up to its end.
//
// Peak memory is measured twice: on the krilview program, and on one viewer session in a
// process of its own (bench_viewer --child DIR NAME: keys paging through DIR/NAME), which
// needs no PC made for it and can be timed as a whole process. `bench_viewer --to-end DIR
// NAME` opens a file and pages to its end, to time as a whole process beside a pager.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/dos/drive_table.h"
#include "platform/pc/bios.h"
#include "platform/pc/headless.h"
#include "platform/pc/pc.h"
#include "viewer/viewer.h"

extern char** environ;

namespace {

namespace hl = pc::headless;

constexpr uint16_t kUp = 0x4800, kDown = 0x5000, kPgUp = 0x4900, kPgDn = 0x5100, kEsc = 0x011B;
constexpr off_t kBigSize = off_t{1} << 32;

std::string g_dir;
bool g_bigMade = false;

std::string Lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += "line " + std::to_string(i) + " of the text at the end of the file, CR LF\r\n";
  return text;
}

bool MakeFiles() {
  char pattern[] = "/tmp/kvbXXXXXX";
  if (!mkdtemp(pattern)) return false;
  g_dir = pattern;
  std::string small;
  while (small.size() < 4096) small += Lines(1);
  small.resize(4096);
  FILE* f = std::fopen((g_dir + "/small.txt").c_str(), "wb");
  if (!f) return false;
  std::fwrite(small.data(), 1, small.size(), f);
  std::fclose(f);

  std::string tail = "\r\n" + Lines(2000);
  std::string path = g_dir + "/big.txt";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  off_t at = kBigSize - static_cast<off_t>(tail.size());
  g_bigMade = ftruncate(fd, kBigSize) == 0 &&
              pwrite(fd, tail.data(), tail.size(), at) == static_cast<ssize_t>(tail.size());
  close(fd);
  return true;
}

void StartViewer(const std::string& dir, const char* name) {
  hl::Start();
  dos::SetDriveTable({{'E', dir, false}});
  viewer::ViewerStart(std::string(" E:\\") + name);
}

// The viewer on the 4 GiB file with its last line on the bottom row: the first page reads
// through the hole once, then PgDn to the end.
void AtEndOfBigFile() {
  static bool ready = false;
  if (ready) return;
  StartViewer(g_dir, "BIG.TXT");
  for (int i = 0; i < 2000 / 23 + 2; ++i) viewer::ViewerKey(kPgDn);
  ready = true;
}

void BM_PgDnAtEnd(benchmark::State& state) {
  if (!g_bigMade) return state.SkipWithError("no sparse 4 GiB file here");
  AtEndOfBigFile();
  for (auto _ : state) {
    state.PauseTiming();
    viewer::ViewerKey(kPgUp);
    state.ResumeTiming();
    viewer::ViewerKey(kPgDn);
  }
}
BENCHMARK(BM_PgDnAtEnd)->Unit(benchmark::kMicrosecond);

void BM_PgUpAtEnd(benchmark::State& state) {
  if (!g_bigMade) return state.SkipWithError("no sparse 4 GiB file here");
  AtEndOfBigFile();
  for (auto _ : state) {
    viewer::ViewerKey(kPgUp);
    state.PauseTiming();
    viewer::ViewerKey(kPgDn);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PgUpAtEnd)->Unit(benchmark::kMicrosecond);

void BM_UpAtEnd(benchmark::State& state) {
  if (!g_bigMade) return state.SkipWithError("no sparse 4 GiB file here");
  AtEndOfBigFile();
  for (auto _ : state) {
    viewer::ViewerKey(kUp);
    state.PauseTiming();
    viewer::ViewerKey(kDown);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_UpAtEnd)->Unit(benchmark::kMicrosecond);

// Runs a program to its end with its output thrown away; its resource use in `usage`.
// `detach` gives it a session of its own, without a terminal to write to.
bool Spawn(const char* const argv[], rusage& usage, bool detach = false) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (detach) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid;
  int rc =
      posix_spawnp(&pid, argv[0], &actions, &attributes, const_cast<char* const*>(argv), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  return wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_Tail23(benchmark::State& state) {
  if (!g_bigMade) return state.SkipWithError("no sparse 4 GiB file here");
  std::string path = g_dir + "/big.txt";
  const char* argv[] = {"tail", "-n", "23", path.c_str(), nullptr};
  rusage usage;
  for (auto _ : state)
    if (!Spawn(argv, usage)) return state.SkipWithError("tail did not run");
}
BENCHMARK(BM_Tail23)->Unit(benchmark::kMicrosecond);

// Peak resident memory of one viewer session in a process of its own.
void BM_PeakMemory(benchmark::State& state) {
  bool big = state.range(0) != 0;
  if (big && !g_bigMade) return state.SkipWithError("no sparse 4 GiB file here");
  const char* name = big ? "BIG.TXT" : "SMALL.TXT";
  std::string self = std::filesystem::read_symlink("/proc/self/exe");
  const char* argv[] = {self.c_str(), "--child", g_dir.c_str(), name, nullptr};
  rusage usage{};
  for (auto _ : state)
    if (!Spawn(argv, usage)) return state.SkipWithError("the viewer session failed");
  state.counters["peak_KiB"] = static_cast<double>(usage.ru_maxrss);
  state.SetLabel(big ? "4 GiB file" : "4 KiB file");
}
BENCHMARK(BM_PeakMemory)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same on the krilview program itself, over a PC of this process's own making: the
// keys wait in its keyboard buffer before the program starts.
void BM_PeakMemoryProgram(benchmark::State& state) {
  bool big = state.range(0) != 0;
  if (big && !g_bigMade) return state.SkipWithError("no sparse 4 GiB file here");
  static bool shared = false;
  if (!shared) {
    hl::Stop();
    if (!pc::CreateShared(false, 50)) return state.SkipWithError("no shared PC memory");
    setenv("KRIL_DRIVES", ("E=" + g_dir).c_str(), 1);
    shared = true;
  }
  std::string program = KRIL_HOME_DIR "/krilview";
  const char* argv[] = {program.c_str(), big ? "E:\\BIG.TXT" : "E:\\SMALL.TXT", nullptr};
  rusage usage{};
  for (auto _ : state) {
    for (uint16_t key : {kPgDn, kPgDn, kPgDn, kDown, kPgUp, kPgUp, kUp, kPgDn, kEsc})
      bios::PushKey(key);
    if (!Spawn(argv, usage, true)) return state.SkipWithError("krilview failed");
  }
  state.counters["peak_KiB"] = static_cast<double>(usage.ru_maxrss);
  state.SetLabel(big ? "4 GiB file" : "4 KiB file");
}
BENCHMARK(BM_PeakMemoryProgram)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

int ChildSession(const std::string& dir, const char* name) {
  StartViewer(dir, name);
  for (uint16_t key : {kPgDn, kPgDn, kPgDn, kDown, kPgUp, kPgUp, kUp, kPgDn})
    viewer::ViewerKey(key);
  viewer::ViewerClose();
  hl::Stop();
  return 0;
}

// Opens DIR/NAME and pages down until its last line is on the bottom row, as a user reaches
// the end of a file: a whole process to time beside `less -n +G` of the same file.
int ToEndSession(const std::string& dir, const char* name) {
  StartViewer(dir, name);
  for (int i = 0; i < 2000 / 23 + 2; ++i) viewer::ViewerKey(kPgDn);
  viewer::ViewerKey(kEsc);
  hl::Stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--child") == 0) return ChildSession(argv[2], argv[3]);
  if (argc == 4 && std::strcmp(argv[1], "--to-end") == 0) return ToEndSession(argv[2], argv[3]);
  if (!MakeFiles()) {
    std::fputs("bench_viewer: cannot make the files in /tmp\n", stderr);
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(g_dir);
  return 0;
}
