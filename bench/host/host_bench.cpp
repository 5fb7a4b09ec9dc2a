// The console host's figures: keystroke-to-screen latency, terminal bytes per one-cell
// change and per full redraw, and the idle CPU of a polling program.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/renderer.h"
#include "platform/host/test_frontend.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Key press to the frame on the terminal: through the BIOS buffer to a system program that
// draws it (krildemo), or through the pty to a program that echoes it (cat).
void KeystrokeToScreen(benchmark::State& state, bool systemProgram) {
  host::TestOptions o;
  if (systemProgram) {
    o.program = KRILDEMO_PROGRAM;
  } else {
    o.program = "/bin/cat";
  }
  host::TestTerminal t(o);
  if (systemProgram && !t.WaitForText("KRIL platform demo")) {
    state.SkipWithError("the demo did not start");
    return;
  }
  t.WaitIdle();
  int i = 0;
  for (auto _ : state) {
    char key = static_cast<char>('a' + i++ % 26);
    std::vector<std::string> before = t.Screen();
    // The screen is quiet, so the first frame after the change is the one that shows it.
    uint64_t frames = t.Frames();
    auto start = Clock::now();
    t.SendKey(static_cast<uint32_t>(key));
    t.WaitUntil([&] { return t.Screen() != before; }, 2000);
    // WaitUntil wakes on screen changes; a finished frame changes nothing, so poll finely.
    auto deadline = Clock::now() + std::chrono::seconds(2);
    while (t.Frames() <= frames && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    state.SetIterationTime(Seconds(Clock::now() - start));
    if (!systemProgram && i % 60 == 0) t.SendKey(host::kEnter);
    t.WaitIdle(20);
  }
}
BENCHMARK_CAPTURE(KeystrokeToScreen, system_program, true)->UseManualTime()->Iterations(100);
BENCHMARK_CAPTURE(KeystrokeToScreen, pty_program, false)->UseManualTime()->Iterations(100);

host::Frame BusyFrame() {
  host::Frame f;
  f.rows = 25;
  std::mt19937 rng(7);
  // A panel-like screen: runs of one attribute with text, a few colours.
  const uint8_t attrs[] = {0x1B, 0x1E, 0x30, 0x07, 0x17};
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      uint8_t attr = attrs[(r / 3 + c / 13) % 5];
      uint8_t ch = static_cast<uint8_t>("ABCDEFGHIJKLMNOP.  \xB3\xC4"[rng() % 21]);
      f.cells[r * 80 + c] = static_cast<uint16_t>(attr << 8 | ch);
    }
  f.cursorRow = 24;
  f.cursorColumn = 2;
  return f;
}

void RenderOneCell(benchmark::State& state) {
  host::Renderer r(state.range(0) ? host::ColourMode::kTrueColour : host::ColourMode::kAnsi16);
  host::Frame f = BusyFrame();
  r.Render(f, 80, 25);
  size_t bytes = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    f.cells[12 * 80 + 40] ^= 0x0001;
    bytes += r.Render(f, 80, 25).size();
    ++frames;
  }
  state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(frames);
}
BENCHMARK(RenderOneCell)->Arg(0)->Arg(1);

void RenderFullRedraw(benchmark::State& state) {
  host::Renderer r(state.range(0) ? host::ColourMode::kTrueColour : host::ColourMode::kAnsi16);
  host::Frame f = BusyFrame();
  size_t bytes = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    r.Invalidate();
    bytes += r.Render(f, 80, 25).size();
    ++frames;
  }
  state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(frames);
}
BENCHMARK(RenderFullRedraw)->Arg(0)->Arg(1);

double ProcessCpuSeconds(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t end = text.rfind(')');
  if (end == std::string::npos) return 0;
  std::istringstream fields(text.substr(end + 2));
  std::string skip;
  for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
  double utime = 0, stime = 0;
  fields >> utime >> stime;
  return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double SelfCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A system program polling the keyboard in its main loop (krildemo) for ten seconds with
// no input: its CPU, and the host's (this process: render and I/O threads).
void IdleCpuOfAPollingProgram(benchmark::State& state) {
  host::TestOptions o;
  o.program = KRILDEMO_PROGRAM;
  host::TestTerminal t(o);
  if (!t.WaitForText("KRIL platform demo")) {
    state.SkipWithError("the demo did not start");
    return;
  }
  t.WaitIdle();
  for (auto _ : state) {
    double program = ProcessCpuSeconds(t.ProgramPid()), self = SelfCpuSeconds();
    auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    double wall = Seconds(Clock::now() - start);
    state.SetIterationTime(wall);
    state.counters["program_cpu_percent"] =
        100.0 * (ProcessCpuSeconds(t.ProgramPid()) - program) / wall;
    state.counters["host_cpu_percent"] = 100.0 * (SelfCpuSeconds() - self) / wall;
  }
}
BENCHMARK(IdleCpuOfAPollingProgram)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
