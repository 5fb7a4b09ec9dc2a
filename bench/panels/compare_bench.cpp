// Compare directories (Alt-C) on two panels of 50,000 entries each: every tenth name only
// on one side, every fifth twin with another date, the rest identical. For scale, the
// quadratic name-by-name loop on a tenth of that (5,000 + 5,000 entries).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "panels/panel.h"
#include "panels/selection.h"
#include "platform/pc/headless.h"

using namespace krilmain;

namespace {

void FillPanels(int count) {
  for (int side = 0; side < 2; ++side) {
    Panel& p = Panels[side];
    p.path = side == 0 ? "C:\\LEFT\\" : "D:\\RIGHT\\";
    p.entries.assign(count, PanelEntry{});
    p.count = count;
    p.top = p.cursor = 0;
    for (int k = 0; k < count; ++k) {
      PanelEntry& e = p.entries[k];
      char name[16];
      // Names only one side has: the tenth ones, lettered by side.
      if (k % 10 == 9)
        std::snprintf(name, sizeof name, "%c%07d.DAT", side == 0 ? 'L' : 'R', k);
      else
        std::snprintf(name, sizeof name, "F%07d.TXT", k);
      SetEntryName(e, name);
      e.attr = 0x20;
      e.size = k * 7;
      e.time = 0x5A210000u + static_cast<uint32_t>(k % 5 == 4 ? side : 0);
    }
  }
}

void BM_CompareDirectories(benchmark::State& state) {
  pc::headless::Start();
  int count = static_cast<int>(state.range(0));
  FillPanels(count);
  for (auto _ : state) {
    CompareDirectories();
    benchmark::DoNotOptimize(Panels[0].entries[0].selected);
  }
  int marked = 0;
  for (int k = 0; k < count; ++k) marked += Panels[0].entries[k].selected;
  state.counters["marked_left"] = marked;
  pc::headless::Stop();
}
BENCHMARK(BM_CompareDirectories)->Arg(50000)->Unit(benchmark::kMillisecond);

// The loop as DOS ran it: every entry against every entry of the other panel, both ways.
void BM_QuadraticCompare(benchmark::State& state) {
  int count = static_cast<int>(state.range(0));
  FillPanels(count);
  for (auto _ : state) {
    for (int side = 0; side < 2; ++side) {
      Panel& a = Panels[side];
      Panel& b = Panels[side ^ 1];
      for (int j = 0; j < a.count; ++j) {
        a.entries[j].selected = 1;
        for (int k = 0; k < b.count; ++k)
          if (EntryName(a.entries[j]) == EntryName(b.entries[k]) &&
              a.entries[j].size == b.entries[k].size && a.entries[j].time == b.entries[k].time)
            a.entries[j].selected = 0;
      }
    }
    benchmark::DoNotOptimize(Panels[0].entries[0].selected);
  }
}
BENCHMARK(BM_QuadraticCompare)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
