#include "platform/pc/session.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pc/bios.h"
#include "platform/pc/pc.h"
#include "platform/pc/terminal_mode.h"

namespace pc {

namespace {

// The marker written to the terminal at start-up; the host acks it in syncDone once
// everything before it in the pty's output is in video memory (see platform/host).
constexpr const char* kSyncFormat = "\x1b]7711;kril-sync;%u\x07";
// Without a host nobody answers, so the wait is short; with one, the answer comes once the
// host has parsed everything before the marker, which on a loaded machine can take seconds.
constexpr int kSyncTimeoutMs = 500;
constexpr int kSyncHostTimeoutMs = 20000;

bool g_registered = false;
int32_t g_previousOwner = 0;

bool HostAlive() {
  int32_t host = Platform().hostPid.load(std::memory_order_acquire);
  return host > 0 && (kill(host, 0) == 0 || errno == EPERM);
}

void WaitForHost(uint32_t ticket) {
  auto& done = Platform().syncDone;
  auto start = std::chrono::steady_clock::now();
  auto shortDeadline = start + std::chrono::milliseconds(kSyncTimeoutMs);
  auto hostDeadline = start + std::chrono::milliseconds(kSyncHostTimeoutMs);
  while (true) {
    uint32_t seen = done.load(std::memory_order_acquire);
    if (static_cast<int32_t>(seen - ticket) >= 0) return;
    auto now = std::chrono::steady_clock::now();
    if (now >= hostDeadline) return;
    if (now >= shortDeadline) {
      if (!HostAlive()) return;  // no host reads this terminal: go on without it
      shortDeadline = now + std::chrono::milliseconds(kSyncTimeoutMs);
    }
    auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(shortDeadline - now).count();
    timespec ts{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&done), FUTEX_WAIT, seen, &ts, nullptr, 0);
  }
}

// Output that reached the pty before this program started (the command interpreter's echo,
// an earlier program's last lines) must be on the screen before the program copies it.
void Handshake() {
  int tty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return;
  uint32_t ticket = Platform().syncRequest.fetch_add(1, std::memory_order_acq_rel) + 1;
  char marker[48];
  int n = std::snprintf(marker, sizeof marker, kSyncFormat, ticket);
  bool written = write(tty, marker, static_cast<size_t>(n)) == n;
  close(tty);
  if (written) WaitForHost(ticket);
}

// The terminal's size as programs read it (stty size, SIGWINCH), set at once with the mode
// change, before the next program starts and asks.
void SetTerminalSize(int columns, int rows) {
  int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return;
  winsize ws{};
  ws.ws_col = static_cast<unsigned short>(columns);
  ws.ws_row = static_cast<unsigned short>(rows);
  ioctl(tty, TIOCSWINSZ, &ws);
  close(tty);
}

// A system program started from a shell has no host: run it again under one. The `kril`
// beside it is the console host; KRIL_HOST_PROGRAM tells it to run this program instead of
// the launcher. Returns only when that cannot be done.
void RunUnderOwnHost() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return;
  char self[4096];
  ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
  if (len <= 0) return;
  self[len] = '\0';
  std::string dir(self, static_cast<size_t>(len));
  dir.erase(dir.rfind('/') + 1);
  std::string host = dir + "kril";
  if (host == self || access(host.c_str(), X_OK) != 0) return;

  std::vector<std::string> args;
  FILE* f = std::fopen("/proc/self/cmdline", "rb");
  if (!f) return;
  std::string arg;
  for (int c; (c = std::fgetc(f)) != EOF;) {
    if (c == '\0') {
      args.push_back(arg);
      arg.clear();
    } else {
      arg += static_cast<char>(c);
    }
  }
  std::fclose(f);
  if (args.empty()) args.push_back(self);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  setenv("KRIL_HOST_PROGRAM", self, 1);
  execv(host.c_str(), argv.data());
  unsetenv("KRIL_HOST_PROGRAM");
}

}  // namespace

bool BeginConsoleProgram() {
  if (g_registered) return true;
  if (!Memory()) {
    if (!AttachInherited()) {
      if (!std::getenv(kMemoryFdVariable)) RunUnderOwnHost();
      return false;
    }
  }
  // The headless PC of the tests has no host to register with.
  if (SharedFd() < 0) return true;
  g_previousOwner = Platform().keyboardOwner.exchange(getpid(), std::memory_order_acq_rel);
  g_registered = true;
  static bool atExit = false;
  if (!atExit) {
    std::atexit(EndConsoleProgram);
    atExit = true;
  }
  Handshake();
  // The first system program takes the screen back from the programs on the pty, in the
  // mode the system programs had; the output before it stays on the user's screen.
  if (g_previousOwner == 0 && InTerminalMode()) {
    LeaveTerminalMode();
    SetTerminalSize(bios::Columns(), bios::Rows());
  }
  return true;
}

void EndConsoleProgram() {
  if (!g_registered) return;
  g_registered = false;
  int32_t me = getpid();
  // The last one gives the programs on the pty the terminal's own size.
  int columns = static_cast<int>(Platform().terminalColumns.load());
  int rows = static_cast<int>(Platform().terminalRows.load());
  if (g_previousOwner == 0 && columns > 0 && rows > 0 && Platform().keyboardOwner.load() == me) {
    EnterTerminalMode(columns, rows);
    SetTerminalSize(bios::Columns(), bios::Rows());
  }
  Platform().keyboardOwner.compare_exchange_strong(me, g_previousOwner, std::memory_order_acq_rel);
  NotifyChanged();
}

}  // namespace pc
