#include "platform/host/host.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/host/bios_keys.h"
#include "platform/host/input_decoder.h"
#include "platform/host/pty_screen.h"
#include "platform/host/router.h"
#include "platform/host/session_groups.h"
#include "platform/pc/bios.h"
#include "platform/pc/mouse.h"
#include "platform/pc/pc.h"
#include "platform/pc/terminal_mode.h"

extern char** environ;

namespace host {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Told to stop, the host hangs up every job of its session; what still runs after this long
// is killed.
constexpr milliseconds kStopGrace{500};

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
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

void FutexWakeAll(std::atomic<uint32_t>& word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

int PidFdOpen(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// The child's environment: ours with the requested changes, and a TERM that matches what
// libvterm understands.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  auto set = [&env](const std::string& change) {
    std::string name = change.substr(0, change.find('='));
    std::erase_if(env, [&](const std::string& v) {
      return v.compare(0, name.size() + 1, name + "=") == 0 || v == name;
    });
    if (change.find('=') != std::string::npos) env.push_back(change);
  };
  set("TERM=xterm-256color");
  set("COLUMNS");
  set("LINES");
  for (const std::string& c : changes) set(c);
  return env;
}

}  // namespace

bool KeyboardOwnerAlive() {
  if (!pc::Memory()) return false;
  auto& owner = pc::Platform().keyboardOwner;
  int32_t pid = owner.load(std::memory_order_acquire);
  if (pid <= 0) return false;
  if (kill(pid, 0) == 0 || errno == EPERM) {
    // A crashed owner stays a zombie until its parent reaps it; it reads no more keys.
    char path[32], stat[64] = {};
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    ssize_t n = read(fd, stat, sizeof stat - 1);
    close(fd);
    const char* end = n > 0 ? std::strrchr(stat, ')') : nullptr;
    if (!end || end[1] != ' ' || end[2] != 'Z') return true;
  }
  // The owner died without giving the keyboard back (a crash): take it back for the pty.
  owner.compare_exchange_strong(pid, 0);
  return false;
}

// The I/O thread's view of the keyboard owner: a pidfd of the registered program, so its
// end is an event in the poll set rather than something to look for in /proc.
class OwnerWatch {
 public:
  ~OwnerWatch() { Close(); }
  // True while the registered owner lives; a dead one gives the keyboard back to the pty.
  bool Alive() {
    auto& owner = pc::Platform().keyboardOwner;
    int32_t now = owner.load(std::memory_order_acquire);
    if (now <= 0) {
      Close();
      return false;
    }
    if (now != pid_) {
      Close();
      pid_ = now;
      fd_ = PidFdOpen(now);
      if (fd_ < 0 && errno != ESRCH) return KeyboardOwnerAlive();  // no pidfds here
    }
    bool dead = fd_ < 0;
    if (!dead) {
      pollfd p{fd_, POLLIN, 0};
      dead = poll(&p, 1, 0) > 0;
    }
    if (!dead) return true;
    // The owner died without giving the keyboard back (a crash): take it back for the pty.
    owner.compare_exchange_strong(now, 0);
    Close();
    pc::NotifyChanged();  // the mouse cursor goes with it
    return false;
  }
  int Fd() const { return fd_; }

 private:
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    pid_ = 0;
  }
  int32_t pid_ = 0;
  int fd_ = -1;
};

struct Host::Impl : RouteSink {
  Host& self;
  HostOptions options;
  int master = -1;
  int slaveHold = -1;
  int wake[2] = {-1, -1};
  int ptyRows = 25, ptyColumns = pc::kColumns;
  std::unique_ptr<PtyScreen> screen;
  InputDecoder decoder;
  OwnerWatch owner;
  Router router;
  std::optional<Clock::time_point> escapeDeadline;

  std::mutex injectMutex;
  std::vector<InputEvent> injected;
  std::string injectedBytes;
  std::atomic<bool> resized{false};      // for the render thread
  std::atomic<bool> sizeChanged{false};  // for the I/O thread
  std::atomic<bool> stopRender{false};
  std::atomic<bool> stopRequested{false};  // set from signal handlers too

  Impl(Host& host, HostOptions o)
      : self(host), options(std::move(o)), router(*this, options.reportsReleases) {
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) wake[0] = wake[1] = -1;
  }
  ~Impl() {
    if (wake[0] >= 0) close(wake[0]);
    if (wake[1] >= 0) close(wake[1]);
  }

  void Wake() {
    if (wake[1] < 0) return;
    char c = 1;
    ssize_t n = write(wake[1], &c, 1);
    (void)n;
  }

  // --- Where routing goes (RouteSink) ---
  bool PushKey(uint16_t word) override { return bios::PushKey(word); }
  void SetShiftFlags(uint8_t flags) override { bios::SetShiftFlags(flags); }
  void ReportMouse(int x, int y, int buttons) override { mouse::Report(x, y, buttons); }
  void PtyKey(const InputEvent& e) override { screen->Key(e); }
  void PtyMouse(const InputEvent& e) override { screen->Mouse(e); }
  void PtyPaste(bool begin) override { screen->Paste(begin); }
  bool PtyWantsMouse() const override { return screen->WantsMouse(); }
  bool PtyAltScreen() const override { return screen->AltScreen(); }

  // The terminal is too small for the screen: it shows a notice instead, and what cannot
  // be seen must not be acted on. A terminal that holds the smallest screen (80 x 25) while
  // a program shows more rows (its 43/50-line mode) still takes keys, or the program's own
  // key back to 25 lines could never reach it and the notice would never go.
  bool ScreenCovered() const {
    if (!options.display) return false;
    int columns = bios::Columns(), rows = bios::Rows();
    options.display->Size(columns, rows);
    if (columns >= bios::Columns() && rows >= bios::Rows()) return false;
    return columns < pc::kColumns || rows < 25;
  }

  void Handle(const InputEvent& e) {
    // Keys, the mouse and pasted text are dropped while the screen is covered; modifier
    // presses and releases still keep the shift flags right.
    if (e.type != InputEvent::kKittyFlags && e.type != InputEvent::kDeviceAttributes &&
        !(e.type == InputEvent::kKey && ShiftFlagOf(e.key)) && ScreenCovered())
      return;
    router.Event(e, owner.Alive(), Clock::now());
  }

  void Decode(std::string_view bytes) {
    std::vector<InputEvent> events;
    decoder.Feed(bytes, events);
    for (const InputEvent& e : events) Handle(e);
    escapeDeadline.reset();
    if (decoder.InPaste())
      escapeDeadline = Clock::now() + milliseconds(options.pasteSilenceMs);
    else if (decoder.Pending())
      escapeDeadline = Clock::now() + milliseconds(options.escapeTimeoutMs);
  }

  void TakeInjected() {
    std::vector<InputEvent> events;
    std::string bytes;
    {
      std::lock_guard<std::mutex> lock(injectMutex);
      events.swap(injected);
      bytes.swap(injectedBytes);
    }
    for (const InputEvent& e : events) Handle(e);
    if (!bytes.empty()) Decode(bytes);
  }

  // --- pty ---
  bool OpenPty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return false;
    if (grantpt(master) != 0 || unlockpt(master) != 0) return false;
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    // The host keeps the slave open too: a master whose slave is not (yet, or no longer)
    // open reports a hang-up, and output the child wrote just before it ended can be lost.
    char name[128];
    if (ptsname_r(master, name, sizeof name) != 0) return false;
    slaveHold = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slaveHold < 0) return false;
    ptyRows = bios::Rows();
    ptyColumns = bios::Columns();
    SetPtySize();
    return true;
  }

  void SetPtySize() {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(ptyRows);
    ws.ws_col = static_cast<unsigned short>(ptyColumns);
    ioctl(master, TIOCSWINSZ, &ws);
  }

  pid_t Spawn() {
    char slaveName[128];
    if (ptsname_r(master, slaveName, sizeof slaveName) != 0) return -1;
    std::vector<std::string> env = ChildEnvironment(options.environment);
    std::vector<char*> envp, argv;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = options.argv;
    if (args.empty()) args.push_back(options.program);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const char* dir = options.directory.empty() ? nullptr : options.directory.c_str();
    const char* program = options.program.c_str();

    pid_t pid = fork();
    if (pid != 0) return pid;
    // Child: only async-signal-safe calls until exec.
    setsid();
    int slave = open(slaveName, O_RDWR);
    if (slave < 0) _exit(127);
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGWINCH, SIGCHLD, SIGPIPE, SIGTSTP})
      signal(sig, SIG_DFL);
    if (dir && chdir(dir) != 0) {
      static const char kMessage[] = "kril: cannot enter the working directory\r\n";
      ssize_t n = write(2, kMessage, sizeof kMessage - 1);
      (void)n;
      _exit(127);
    }
    execve(program, argv.data(), envp.data());
    static const char kMessage[] = "kril: cannot start the program\r\n";
    ssize_t n = write(2, kMessage, sizeof kMessage - 1);
    (void)n;
    _exit(127);
  }

  // Reads what the pty has; false when the slave side is closed for good.
  bool ReadPty() {
    CheckSize();  // a system program that just ended may have left the terminal mode on
    char buf[65536];
    for (int round = 0; round < 16; ++round) {
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) {
        screen->Write(std::string_view(buf, static_cast<size_t>(n)));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return true;
      return false;  // EIO: no process has the slave open any more
    }
    return true;
  }

  // The pty and its screen have the size of the BIOS text mode, which system programs
  // change (their 25, 43 and 50 rows) and the terminal mode follows.
  void CheckSize() {
    int rows = bios::Rows(), columns = bios::Columns();
    if (rows == ptyRows && columns == ptyColumns) return;
    ptyRows = rows;
    ptyColumns = columns;
    SetPtySize();
    screen->Resize(rows, columns);
  }

  // The terminal's size, for the terminal mode of the programs on the pty.
  void PublishTerminalSize() {
    int columns = pc::kColumns, rows = 25;
    if (options.display) options.display->Size(columns, rows);
    pc::Platform().terminalColumns = static_cast<uint32_t>(columns);
    pc::Platform().terminalRows = static_cast<uint32_t>(rows);
  }

  // A resized terminal: the programs on the pty follow it at once (a system program keeps
  // its mode; the next program on the pty gets the new size).
  void FollowTerminalSize() {
    PublishTerminalSize();
    if (!pc::InTerminalMode() || owner.Alive()) return;
    pc::EnterTerminalMode(static_cast<int>(pc::Platform().terminalColumns.load()),
                          static_cast<int>(pc::Platform().terminalRows.load()));
    CheckSize();
  }

  // --- Render thread ---
  void RenderLoop() {
    Renderer renderer(options.colours);
    Frame frame;
    uint32_t seen = pc::Platform().changeCounter.load() - 1;
    auto minGap = milliseconds(1000 / std::max(1, options.maxFps));
    Clock::time_point last = Clock::now() - minGap;
    while (true) {
      bool wasStopping = stopRender.load();
      // Stopping: one last frame, no wait (the wake-up may have come before this turn).
      uint32_t now = wasStopping ? seen : pc::WaitChange(seen, -1);
      bool resize = resized.exchange(false);
      if (now == seen && !resize && !wasStopping) continue;
      if (resize) renderer.Invalidate();
      auto gap = Clock::now() - last;
      if (gap < minGap && !wasStopping) std::this_thread::sleep_for(minGap - gap);
      seen = pc::Platform().changeCounter.load(std::memory_order_acquire);
      // A crashed owner is cleared by the I/O thread, which watches it.
      CaptureFrame(frame, pc::Platform().keyboardOwner.load(std::memory_order_acquire) > 0);
      int columns = 80, rows = 25;
      if (options.display) options.display->Size(columns, rows);
      // The 8x8-font mode of the "adapter" gives as many rows as the terminal has room for.
      pc::Platform().adapterRows.store(rows >= 50 ? 50 : 43, std::memory_order_relaxed);
      std::string out = renderer.Render(frame, columns, rows);
      if (!out.empty() && options.display) options.display->Write(out);
      last = Clock::now();
      self.frames_.fetch_add(1);
      if (wasStopping) return;
    }
  }

  int Run() {
    if (!pc::Memory() || wake[0] < 0) return 127;
    // The program starts on the pty with the terminal's size.
    PublishTerminalSize();
    pc::EnterTerminalMode(static_cast<int>(pc::Platform().terminalColumns.load()),
                          static_cast<int>(pc::Platform().terminalRows.load()));
    if (!OpenPty()) return 127;
    // Programs on the pty wait for the start-up handshake while this host lives.
    pc::Platform().hostPid.store(getpid(), std::memory_order_release);
    screen = std::make_unique<PtyScreen>(
        ptyRows, ptyColumns, [this](std::string_view bytes) { WriteAll(master, bytes); },
        [](uint32_t n) {
          auto& done = pc::Platform().syncDone;
          done.store(n, std::memory_order_release);
          FutexWakeAll(done);
        });
    pid_t pid = Spawn();
    if (pid < 0) {
      pc::Platform().hostPid.store(0, std::memory_order_release);
      return 127;
    }
    self.child_ = pid;
    int pidfd = PidFdOpen(pid);
    std::thread render([this] { RenderLoop(); });

    int status = 0;
    bool exited = false, ptyOpen = true, stopping = false;
    std::optional<Clock::time_point> killAt = std::nullopt;
    Clock::time_point killTime{};
    while (!exited) {
      Clock::time_point now = Clock::now();
      if (stopRequested.load() && !stopping) {
        stopping = true;
        SignalSession(pid, SIGHUP);
        killTime = now + kStopGrace;
        killAt = killTime;
      }
      if (killAt && now >= *killAt) {
        SignalSession(pid, SIGKILL);
        killAt.reset();
      }
      // Nothing to time: sleep until input, output, the child's end or a wake-up. Without
      // a pidfd the child's end is looked for now and then.
      int timeout = pidfd >= 0 ? -1 : 100;
      auto until = [&](Clock::time_point t) {
        auto ms = std::chrono::duration_cast<milliseconds>(t - now).count() + 1;
        int clamped = std::max(0, static_cast<int>(std::min<long long>(ms, INT_MAX)));
        timeout = timeout < 0 ? clamped : std::min(timeout, clamped);
      };
      if (escapeDeadline) until(*escapeDeadline);
      if (auto next = router.NextDeadline(now)) until(*next);
      if (killAt) until(*killAt);

      pollfd fds[5];
      int count = 0;
      int masterAt = -1, inputAt = -1, wakeAt, pidAt = -1, ownerAt = -1;
      if (ptyOpen) {
        masterAt = count;
        fds[count++] = {master, POLLIN, 0};
      }
      if (options.inputFd >= 0) {
        inputAt = count;
        fds[count++] = {options.inputFd, POLLIN, 0};
      }
      wakeAt = count;
      fds[count++] = {wake[0], POLLIN, 0};
      if (pidfd >= 0) {
        pidAt = count;
        fds[count++] = {pidfd, POLLIN, 0};
      }
      if (owner.Fd() >= 0) {
        ownerAt = count;
        fds[count++] = {owner.Fd(), POLLIN, 0};
      }
      poll(fds, static_cast<nfds_t>(count), timeout);
      if (ownerAt >= 0 && fds[ownerAt].revents) owner.Alive();

      if (masterAt >= 0 && fds[masterAt].revents) ptyOpen = ReadPty();
      if (inputAt >= 0 && (fds[inputAt].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
        char buf[4096];
        ssize_t n = read(options.inputFd, buf, sizeof buf);
        if (n > 0) Decode(std::string_view(buf, static_cast<size_t>(n)));
        // The input is gone (end of file, or the terminal hung up): the program runs on.
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) options.inputFd = -1;
      }
      if (fds[wakeAt].revents) {
        char buf[256];
        while (read(wake[0], buf, sizeof buf) > 0) {
        }
      }
      TakeInjected();
      now = Clock::now();
      if (escapeDeadline && now >= *escapeDeadline) {
        std::vector<InputEvent> events;
        decoder.Expire(events);
        for (const InputEvent& e : events) Handle(e);
        escapeDeadline.reset();
      }
      router.Tick(now);
      if (sizeChanged.exchange(false)) FollowTerminalSize();
      CheckSize();
      owner.Alive();  // follow a newly registered owner with the poll set
      if (pidAt < 0 || fds[pidAt].revents) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) exited = true;
      }
    }
    // Output the program wrote just before it ended still belongs on the screen; the kernel
    // hands pty data over asynchronously, so read until it has been quiet for a moment.
    for (int round = 0; ptyOpen && round < 25; ++round) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) break;
      ptyOpen = ReadPty();
    }
    if (pidfd >= 0) close(pidfd);
    pc::Platform().hostPid.store(0, std::memory_order_release);
    // The child is gone; jobs of its session that ignored the hang-up are not let off.
    if (stopping) {
      auto left = std::chrono::duration_cast<milliseconds>(killTime - Clock::now());
      EndSession(pid, std::max(left, milliseconds(0)));
    }
    stopRender = true;
    pc::NotifyChanged();
    render.join();
    close(master);
    close(slaveHold);
    master = slaveHold = -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
  }
};

Host::Host(HostOptions options) : impl_(std::make_unique<Impl>(*this, std::move(options))) {}
Host::~Host() = default;

int Host::Run() {
  return impl_->Run();
}

void Host::Inject(std::vector<InputEvent> events) {
  {
    std::lock_guard<std::mutex> lock(impl_->injectMutex);
    impl_->injected.insert(impl_->injected.end(), events.begin(), events.end());
  }
  impl_->Wake();
}

void Host::InjectBytes(std::string_view bytes) {
  {
    std::lock_guard<std::mutex> lock(impl_->injectMutex);
    impl_->injectedBytes.append(bytes);
  }
  impl_->Wake();
}

void Host::Resized() {
  impl_->resized = true;
  impl_->sizeChanged = true;
  pc::NotifyChanged();
  impl_->Wake();
}

void Host::Stop() {
  impl_->stopRequested = true;
  impl_->Wake();
}

}  // namespace host
