// A panel's scan of a 50,000-entry directory (find first / find next with attributes,
// sizes and dates) against `ls -l` of the same directory, in the same run.
//
//   bench_dos                    Google Benchmark: both, and the ratio as a counter
//   bench_dos --scan HOSTDIR     one scan in a fresh process (time it against ls -l)
//   bench_dos --make DIR         DIR/many: 50,000 entries with 8.3 names
//   bench_dos --make-long DIR    DIR/long: 50,000 entries with long names (all aliased)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/drive_table.h"
#include "tests/support/test_support.h"

extern char** environ;

namespace {

constexpr int kEntries = 50000;

struct Fixture {
  kril::test::TempDir dir;
  std::string many = kril::test::AddManyEntries(dir.path(), "many", kEntries);
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

// What ScanPanel keeps of each entry.
uint64_t Scan(const std::string& hostDir) {
  dos::SetDriveTable({{'D', hostDir, false}});
  uint64_t sum = 0;
  int n = 0;
  dos::SearchRec r;
  for (int e = dos::FindFirst("D:\\*.*", 0x37, r); e == dos::kOk; e = dos::FindNext(r)) {
    sum += r.attr + r.size + r.time + r.name.size();
    ++n;
  }
  return sum + uint64_t(n);
}

// Entries of the shape AddManyEntries makes (every tenth a directory), under long names
// that all take aliases.
std::string MakeLongEntries(const std::string& root, int count) {
  std::string dir = root + "/long";
  mkdir(dir.c_str(), 0755);
  char entry[64];
  for (int i = 0; i < count; ++i) {
    if (i % 10 == 0 && i) {
      snprintf(entry, sizeof entry, "/Project Folder %05d", i);
      mkdir((dir + entry).c_str(), 0755);
      continue;
    }
    snprintf(entry, sizeof entry, "/Quarterly report %05d.data", i);
    int fd = open((dir + entry).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) close(fd);
  }
  return dir;
}

double LsL(const std::string& dir) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string d = dir;
  char* argv[] = {const_cast<char*>("ls"), const_cast<char*>("-l"), d.data(), nullptr};
  timespec a, b;
  clock_gettime(CLOCK_MONOTONIC, &a);
  pid_t pid;
  if (posix_spawnp(&pid, "ls", &actions, nullptr, argv, environ) != 0) return 0;
  int status;
  waitpid(pid, &status, 0);
  clock_gettime(CLOCK_MONOTONIC, &b);
  posix_spawn_file_actions_destroy(&actions);
  return double(b.tv_sec - a.tv_sec) + 1e-9 * double(b.tv_nsec - a.tv_nsec);
}

double g_lsSeconds = 0;

void BM_LsL(benchmark::State& state) {
  const std::string& dir = Shared().many;
  double total = 0;
  for (auto _ : state) {
    double s = LsL(dir);
    total += s;
    state.SetIterationTime(s);
  }
  g_lsSeconds = total / double(state.iterations());
}

void BM_FindScan(benchmark::State& state) {
  const std::string& dir = Shared().many;
  double total = 0;
  for (auto _ : state) {
    timespec a, b;
    clock_gettime(CLOCK_MONOTONIC, &a);
    benchmark::DoNotOptimize(Scan(dir));
    clock_gettime(CLOCK_MONOTONIC, &b);
    double s = double(b.tv_sec - a.tv_sec) + 1e-9 * double(b.tv_nsec - a.tv_nsec);
    total += s;
    state.SetIterationTime(s);
  }
  if (g_lsSeconds > 0)
    state.counters["ratio_to_ls_l"] = total / double(state.iterations()) / g_lsSeconds;
}

// A walk's pattern: every entry of the big directory looked up by its DOS path.
void BM_GetAttrEach(benchmark::State& state) {
  const std::string& dir = Shared().many;
  std::string parent = dir.substr(0, dir.rfind('/'));
  dos::SetDriveTable({{'D', parent, false}});
  std::vector<std::string> paths;
  dos::SearchRec r;
  for (int e = dos::FindFirst("D:\\MANY\\*.*", 0x37, r); e == dos::kOk; e = dos::FindNext(r))
    if (r.name[0] != '.') paths.push_back("D:\\MANY\\" + r.name);
  for (auto _ : state) {
    uint8_t attr = 0;
    for (const auto& p : paths) dos::GetAttr(p, attr);
    benchmark::DoNotOptimize(attr);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(paths.size()));
}

BENCHMARK(BM_GetAttrEach)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LsL)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_FindScan)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--scan") == 0) {
    std::printf("%llu\n", static_cast<unsigned long long>(Scan(argv[2])));
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--make-long") == 0) {
    std::printf("%s\n", MakeLongEntries(argv[2], kEntries).c_str());
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "--make") == 0) {
    std::printf("%s\n", kril::test::AddManyEntries(argv[2], "many", kEntries).c_str());
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
