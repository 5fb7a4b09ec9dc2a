// KRILEDIT on a 100 MiB text file: opening it and showing its last line, a keystroke that
// inserts a character in its middle, the same opening in nano through tmux for comparison,
// and the editor's idle CPU with the clock running.
//
// The in-process benchmarks run the editor on the headless PC; the tmux ones run the real
// programs on a real terminal (tmux), kriledit under its own console host.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "editor/editor_app.h"
#include "framework/desktop.h"
#include "framework/editor.h"
#include "platform/dos/drive_table.h"
#include "platform/pc/headless.h"

namespace {

namespace hl = pc::headless;
using Clock = std::chrono::steady_clock;

constexpr size_t kSize = size_t{100} << 20;
const char kLastLine[] = "THE LAST LINE OF THE FILE";

std::string g_dir;

bool MakeFile() {
  if (!g_dir.empty()) return true;
  // A lower-case 8.3 name: the DOS layer shows it as itself, so the host path given on
  // kriledit's command line is also the file's DOS path on drive C:.
  g_dir = "/tmp/keb" + std::to_string(getpid() % 100000);
  if (mkdir(g_dir.c_str(), 0700) != 0) return false;
  std::ofstream out(g_dir + "/big.txt", std::ios::binary);
  std::string block;
  for (int i = 0; block.size() < (1 << 20); ++i)
    block += "line " + std::to_string(i) + " of a hundred mebibytes of text for the editor\n";
  size_t written = 0;
  while (written + block.size() < kSize) {
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    written += block.size();
  }
  out << kLastLine << "\n";
  return static_cast<bool>(out);
}

bool LastLineOnScreen() {
  for (const std::string& row : hl::Screen())
    if (row.find(kLastLine) != std::string::npos) return true;
  return false;
}

char* Arg(const char* text) {
  return const_cast<char*>(text);
}

void BM_OpenAndShowLastLine(benchmark::State& state) {
  if (!MakeFile()) return state.SkipWithError("no temporary file");
  for (auto _ : state) {
    hl::Start();
    dos::SetDriveTable({{'E', g_dir, false}});
    hl::Key(0, 0x76);  // Ctrl+PgDn: the end of the text
    char* argv[] = {Arg("KRILEDIT"), Arg("E:\\BIG.TXT"), nullptr};
    try {
      kriledit::EditorMain(2, argv);
    } catch (const hl::ScriptEnded&) {
    }
    if (!LastLineOnScreen()) state.SkipWithError("last line not shown");
    hl::Stop();
  }
}
BENCHMARK(BM_OpenAndShowLastLine)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_KeystrokeAtMiddle(benchmark::State& state) {
  if (!MakeFile()) return state.SkipWithError("no temporary file");
  hl::Start();
  dos::SetDriveTable({{'E', g_dir, false}});
  {
    kriledit::EditorApp app;
    char* argv[] = {Arg("KRILEDIT"), Arg("E:\\BIG.TXT"), nullptr};
    app.Start(2, argv);
    auto* window = dynamic_cast<fw::EditWindow*>(app.desktop->current);
    if (!window) return state.SkipWithError("no editor window");
    fw::FileEditor* editor = window->editor;
    editor->MoveCursor(editor->buffer.Length() / 2, false);
    app.Redraw();
    auto key = [&] {
      fw::Event e;
      e.what = fw::kEvKeyDown;
      e.keyCode = 0x2D78;  // x
      app.HandleEvent(e);
      app.Redraw();
    };
    // The first insertion moves the gap to the middle: 50 MiB of memmove, once.
    auto t0 = Clock::now();
    key();
    double firstMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    for (auto _ : state) key();
    state.counters["first_ms"] = firstMs;
  }
  hl::Stop();
}
BENCHMARK(BM_KeystrokeAtMiddle)->Unit(benchmark::kMicrosecond);

// --- Through tmux ----------------------------------------------------------------------

std::string Capture(const std::string& session) {
  std::string out;
  std::string cmd = "tmux capture-pane -p -t " + session + " 2>/dev/null";
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

bool Have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Starts `command` in a fresh 80 x 25 tmux session, sends `keys` (tmux key names) and
// gives the milliseconds until the last line of the file is on the screen; -1 on time-out.
double TmuxOpen(const std::string& session, const std::string& command, const std::string& keys) {
  std::system(("tmux kill-session -t " + session + " 2>/dev/null").c_str());
  auto t0 = Clock::now();
  std::string start = "tmux new-session -d -s " + session + " -x 80 -y 25 '" + command + "'";
  if (std::system(start.c_str()) != 0) return -1;
  bool sent = keys.empty();
  double ms = -1;
  while (Clock::now() - t0 < std::chrono::seconds(60)) {
    std::string screen = Capture(session);
    if (!sent && screen.find("F2 Save") != std::string::npos) {
      std::system(("tmux send-keys -t " + session + " " + keys).c_str());
      sent = true;
    }
    if (screen.find(kLastLine) != std::string::npos) {
      ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::system(("tmux kill-session -t " + session + " 2>/dev/null").c_str());
  return ms;
}

void BM_TmuxOpen(benchmark::State& state, bool nano) {
  if (!MakeFile()) return state.SkipWithError("no temporary file");
  if (!Have("tmux") || (nano && !Have("nano"))) return state.SkipWithError("tmux or nano missing");
  std::string file = g_dir + "/big.txt";
  std::string command = nano ? "nano --ignorercfiles +999999999 " + file
                             : std::string(KRIL_HOME_DIR) + "/kriledit " + file;
  for (auto _ : state) {
    double ms = TmuxOpen(nano ? "kebnano" : "kebedit", command, nano ? "" : "C-NPage");
    if (ms < 0) return state.SkipWithError("the last line never showed");
    state.SetIterationTime(ms / 1000.0);
  }
}
BENCHMARK_CAPTURE(BM_TmuxOpen, kriledit, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_TmuxOpen, nano, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// CPU ticks (user + system) of a process and all its descendants.
long long TreeTicks(int pid) {
  long long ticks = 0;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (std::getline(stat, line)) {
    size_t close = line.rfind(')');
    std::istringstream rest(line.substr(close + 2));
    std::vector<std::string> f;
    std::string w;
    while (rest >> w) f.push_back(w);
    if (f.size() > 13) ticks += std::stoll(f[11]) + std::stoll(f[12]);
  }
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                         "/children");
  int child;
  while (children >> child) ticks += TreeTicks(child);
  return ticks;
}

void BM_IdleCpu(benchmark::State& state) {
  if (!Have("tmux")) return state.SkipWithError("tmux missing");
  const std::string session = "kebidle";
  for (auto _ : state) {
    std::system(("tmux kill-session -t " + session + " 2>/dev/null").c_str());
    std::string start = "tmux new-session -d -s " + session + " -x 80 -y 25 '" +
                        std::string(KRIL_HOME_DIR) + "/kriledit'";
    if (std::system(start.c_str()) != 0) return state.SkipWithError("tmux failed");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::string pidText;
    if (FILE* p = popen(("tmux display -p -t " + session + " '#{pane_pid}'").c_str(), "r")) {
      char buf[64] = {};
      if (fgets(buf, sizeof buf, p)) pidText = buf;
      pclose(p);
    }
    int pid = std::atoi(pidText.c_str());
    long long before = TreeTicks(pid);
    auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    long long after = TreeTicks(pid);
    double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    double cpu = static_cast<double>(after - before) / static_cast<double>(sysconf(_SC_CLK_TCK));
    state.counters["cpu_percent"] = 100.0 * cpu / seconds;
    std::system(("tmux kill-session -t " + session + " 2>/dev/null").c_str());
  }
}
BENCHMARK(BM_IdleCpu)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
