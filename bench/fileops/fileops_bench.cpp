// The copy, delete and count engines against GNU cp, cp -r, rm -rf and du -s, on the
// same data in one run: a 1 GiB file, and a tree of 100,000 small files in 1,000
// directories. The data lives under /tmp and is removed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>

#include "bench/fileops/bench_data.h"

using namespace fileopsbench;

namespace {

std::string Root() {
  // Every name on the way is a valid 8.3 name, so the DOS path is the host path upper-cased.
  static std::string root = "/tmp/kbf" + std::to_string(getpid() % 10000);
  return root;
}
std::string BigFile() {
  return Root() + "/big.dat";
}
std::string Tree() {
  return Root() + "/tree";
}
std::string Out() {
  return Root() + "/out";
}

constexpr uint64_t kBigBytes = 1ull << 30;

// Dirty pages of the previous step written out, so that no run pays for another's
// writeback.
void Settle() {
  sync();
}

void CopyFileKril(benchmark::State& state) {
  for (auto _ : state) {
    if (EngineCopyFile(BigFile(), Out()) != 0) {
      state.SkipWithError("copy failed");
      break;
    }
    state.PauseTiming();
    unlink((Out() + "/big.dat").c_str());
    Settle();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigBytes));
}

void CopyFileCp(benchmark::State& state) {
  for (auto _ : state) {
    if (RunProgram({"cp", BigFile(), Out() + "/big.dat"}) != 0) {
      state.SkipWithError("cp failed");
      break;
    }
    state.PauseTiming();
    unlink((Out() + "/big.dat").c_str());
    Settle();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigBytes));
}

void TreeCopyKril(benchmark::State& state) {
  for (auto _ : state) {
    if (EngineCopyTree(Tree(), Out() + "/copy") != 0) {
      state.SkipWithError("copy failed");
      break;
    }
    state.PauseTiming();
    RemoveHostTree(Out() + "/copy");
    Settle();
    state.ResumeTiming();
  }
}

void TreeCopyCp(benchmark::State& state) {
  for (auto _ : state) {
    if (RunProgram({"cp", "-r", Tree(), Out() + "/copy"}) != 0) {
      state.SkipWithError("cp failed");
      break;
    }
    state.PauseTiming();
    RemoveHostTree(Out() + "/copy");
    Settle();
    state.ResumeTiming();
  }
}

void TreeDeleteKril(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    RunProgram({"cp", "-r", Tree(), Out() + "/victim"});
    Settle();
    state.ResumeTiming();
    if (EngineDeleteTree(Out() + "/victim") != 0) {
      state.SkipWithError("delete failed");
      break;
    }
  }
}

void TreeDeleteRm(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    RunProgram({"cp", "-r", Tree(), Out() + "/victim"});
    Settle();
    state.ResumeTiming();
    if (RunProgram({"rm", "-rf", Out() + "/victim"}) != 0) {
      state.SkipWithError("rm failed");
      break;
    }
  }
}

void CountKril(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(EngineCount(Tree()));
}

void CountDu(benchmark::State& state) {
  for (auto _ : state) RunProgram({"du", "-s", Tree()});
}

}  // namespace

BENCHMARK(CopyFileKril)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(CopyFileCp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(TreeCopyKril)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(TreeCopyCp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(TreeDeleteKril)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(TreeDeleteRm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(CountKril)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(CountDu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  StartDos();
  RemoveHostTree(Root());
  RunProgram({"mkdir", "-p", Out()});
  MakeFile(BigFile(), kBigBytes);
  MakeTree(Tree(), 100000, 1000);
  Settle();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  RemoveHostTree(Root());
  return 0;
}
