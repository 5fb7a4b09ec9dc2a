#include "platform/host/console_host.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/host_path.h"
#include "platform/host/host.h"
#include "platform/host/input_decoder.h"
#include "platform/pc/pc.h"

namespace host {

namespace {

// DECSET 1049 alternate screen, DECRST 7 no autowrap, DECSET 1003 all motion + 1006 SGR
// mouse, DECSET 2004 bracketed paste, DECKPAM application keypad.
constexpr char kSetup[] = "\x1b[?1049h\x1b[?7l\x1b[?1003h\x1b[?1006h\x1b[?2004h\x1b=";
// Kitty query (CSI ? u) followed by DA1 (CSI c), which every terminal answers.
constexpr char kProbe[] = "\x1b[?u\x1b[c";
// Kitty push: disambiguate (1), event types (2), all keys as escape codes (8), text (16).
constexpr char kKittyPush[] = "\x1b[>27u";
// modifyOtherKeys level 1: xterm and tmux then report modified keys unambiguously.
constexpr char kModifyOtherKeys[] = "\x1b[>4;1m";

// The restore string: everything the set-up changed, undone. Written from signal handlers
// too, so it is built before it is needed and only swapped whole.
constexpr char kRestoreLegacy[] =
    "\x1b[>4;0m"                         // modifyOtherKeys off
    "\x1b[?1006l\x1b[?1003l\x1b[?1000l"  // mouse reports off
    "\x1b[?2004l"                        // bracketed paste off
    "\x1b>"                              // DECKPNM: numeric keypad
    "\x1b[0 q\x1b[?25h"                  // DECSCUSR default shape, DECTCEM on
    "\x1b[?2026l\x1b[0m\x1b[?7h"         // end any synchronized update, SGR 0, autowrap on
    "\x1b[?1049l";                       // leave the alternate screen
constexpr char kRestoreKitty[] =
    "\x1b[<u"  // kitty pop
    "\x1b[?1006l\x1b[?1003l\x1b[?1000l"
    "\x1b[?2004l"
    "\x1b>"
    "\x1b[0 q\x1b[?25h"
    "\x1b[?2026l\x1b[0m\x1b[?7h"
    "\x1b[?1049l";

std::atomic<const char*> g_restore{nullptr};
std::atomic<bool> g_restored{false};
termios g_saved;
Host* g_host = nullptr;

void WriteAllRaw(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      return;
    }
  }
}

// Async-signal-safe: write the precomputed string and put the saved termios back.
void RestoreTerminal() {
  if (g_restored.exchange(true)) return;
  const char* restore = g_restore.load();
  if (restore) WriteAllRaw(STDOUT_FILENO, restore, std::strlen(restore));
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
}

std::atomic<int> g_stopSignal{0};

void OnFatalSignal(int sig) {
  RestoreTerminal();
  if (g_host && g_host->ChildPid() > 0) kill(g_host->ChildPid(), SIGHUP);
  signal(sig, SIG_DFL);
  raise(sig);
}

// Told to end (the terminal closed, kill, Ctrl-C from outside): the host ends every job of
// its session in order, then the signal ends the host.
void OnStopSignal(int sig) {
  RestoreTerminal();
  if (!g_host) {
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  g_stopSignal = sig;
  g_host->Stop();
}

void OnResize(int) {
  if (g_host) g_host->Resized();
}

void InstallSignals() {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnFatalSignal;
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &sa, nullptr);
  sa.sa_handler = OnStopSignal;
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaction(sig, &sa, nullptr);
  sa.sa_handler = OnResize;
  sa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &sa, nullptr);
  sigaction(SIGCONT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
  signal(SIGTTOU, SIG_IGN);
  signal(SIGTTIN, SIG_IGN);
  signal(SIGTSTP, SIG_IGN);
}

class TerminalDisplay : public Display {
 public:
  void Write(std::string_view frame) override {
    WriteAllRaw(STDOUT_FILENO, frame.data(), frame.size());
  }
  void Size(int& columns, int& rows) override {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      columns = ws.ws_col;
      rows = ws.ws_row;
    }
  }
};

// Asks whether the terminal speaks the kitty keyboard protocol. Keys typed meanwhile are
// kept for the program.
bool ProbeKitty(std::vector<InputEvent>& typed) {
  WriteAllRaw(STDOUT_FILENO, kProbe, sizeof kProbe - 1);
  InputDecoder decoder;
  bool kitty = false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
  while (true) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) break;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[512];
    ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) break;
    std::vector<InputEvent> events;
    decoder.Feed(std::string_view(buf, static_cast<size_t>(n)), events);
    bool answered = false;
    for (const InputEvent& e : events) {
      if (e.type == InputEvent::kKittyFlags)
        kitty = true;
      else if (e.type == InputEvent::kDeviceAttributes)
        answered = true;
      else
        typed.push_back(e);
    }
    if (answered) break;
  }
  return kitty;
}

bool TrueColourTerminal(bool kitty) {
  const char* colorterm = std::getenv("COLORTERM");
  if (colorterm &&
      (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
    return true;
  return kitty;
}

std::string SelfPath() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "/proc/self/exe";
  return std::string(buf, static_cast<size_t>(n));
}

}  // namespace

int RunConsoleHost(int argc, char** argv) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "kril: needs a terminal\n");
    return 1;
  }
  if (tcgetattr(STDIN_FILENO, &g_saved) != 0) {
    std::fprintf(stderr, "kril: cannot use this terminal\n");
    return 1;
  }
  g_restore = kRestoreLegacy;
  g_restored = false;
  InstallSignals();

  termios raw = g_saved;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw);
  WriteAllRaw(STDOUT_FILENO, kSetup, sizeof kSetup - 1);

  std::vector<InputEvent> typed;
  bool kitty = ProbeKitty(typed);
  if (kitty) {
    WriteAllRaw(STDOUT_FILENO, kKittyPush, sizeof kKittyPush - 1);
    g_restore = kRestoreKitty;
  } else {
    WriteAllRaw(STDOUT_FILENO, kModifyOtherKeys, sizeof kModifyOtherKeys - 1);
  }

  TerminalDisplay display;
  int columns = 80, rows = 25;
  display.Size(columns, rows);
  // The 8x8-font mode gives 50 rows where the terminal has room for them, else 43.
  if (!pc::CreateShared(false, rows >= 50 ? 50 : 43)) {
    RestoreTerminal();
    std::fprintf(stderr, "kril: cannot create the PC memory\n");
    return 1;
  }
  // DOS starts where the shell stood, as a program started from a prompt does.
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd)) dos::SetCurrentFromHost(cwd);
  const char* mouseSetting = std::getenv("KRIL_MOUSE");
  if (mouseSetting && std::strcmp(mouseSetting, "0") == 0) {
    // No driver: the mouse interrupt vector is null and reset answers 0.
    pc::Platform().mouse.present = 0;
    std::memset(pc::At(pc::kVectorMouse), 0, 4);
  }

  HostOptions options;
  const char* other = std::getenv(kHostProgramVariable);
  options.program = other && *other ? other : SelfPath();
  options.argv.assign(argv, argv + argc);
  if (options.argv.empty()) options.argv.push_back(options.program);
  options.environment.push_back(kHostProgramVariable);
  options.inputFd = STDIN_FILENO;
  options.display = &display;
  options.reportsReleases = kitty;
  options.colours = TrueColourTerminal(kitty) ? ColourMode::kTrueColour : ColourMode::kAnsi16;

  int code;
  {
    Host host(options);
    g_host = &host;
    if (!typed.empty()) host.Inject(typed);
    code = host.Run();
    g_host = nullptr;
  }
  RestoreTerminal();
  if (int sig = g_stopSignal.load()) {
    signal(sig, SIG_DFL);
    raise(sig);
  }
  return code;
}

}  // namespace host
