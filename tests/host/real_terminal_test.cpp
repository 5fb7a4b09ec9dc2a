// The console host on a terminal: a pty plays the terminal, so the set-up, the kitty probe,
// the rendering and the restore on every way out are checked byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr char kLegacyRestore[] =
    "\x1b[>4;0m\x1b[?1006l\x1b[?1003l\x1b[?1000l\x1b[?2004l\x1b>\x1b[0 q\x1b[?25h\x1b[?2026l"
    "\x1b[0m\x1b[?7h\x1b[?1049l";

// krildemo with no PC: it becomes its own console host on the terminal we give it.
class PtyTerminal {
 public:
  PtyTerminal(int columns, int rows) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    grantpt(master_);
    unlockpt(master_);
    char name[128];
    ptsname_r(master_, name, sizeof name);
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(columns);
    ws.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &ws);
    slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    tcgetattr(slave_, &original_);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      int tty = open(name, O_RDWR);
      ioctl(tty, TIOCSCTTY, 0);
      dup2(tty, 0);
      dup2(tty, 1);
      dup2(tty, 2);
      unsetenv("KRIL_PC_FD");
      execl(KRILDEMO_PROGRAM, KRILDEMO_PROGRAM, static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~PtyTerminal() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(slave_);
    close(master_);
  }

  // Reads until `text` has appeared after `from`; false on time-out.
  bool ReadUntil(const std::string& text, int timeoutMs = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (output_.find(text, from_) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - std::chrono::steady_clock::now())
                      .count();
      if (left <= 0) return false;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buf[65536];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return false;
      output_.append(buf, static_cast<size_t>(n));
    }
    from_ = output_.find(text, from_) + text.size();
    return true;
  }
  void Send(const std::string& bytes) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    EXPECT_EQ(n, static_cast<ssize_t>(bytes.size()));
  }
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    exited_ = true;
    return status;
  }
  bool TermiosRestored() {
    termios now{};
    tcgetattr(slave_, &now);
    return now.c_iflag == original_.c_iflag && now.c_oflag == original_.c_oflag &&
           now.c_lflag == original_.c_lflag && now.c_cflag == original_.c_cflag;
  }
  bool TermiosRaw() {
    termios now{};
    tcgetattr(slave_, &now);
    return !(now.c_lflag & (ICANON | ECHO | ISIG));
  }
  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }

 private:
  int master_ = -1, slave_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  termios original_{};
  std::string output_;
  size_t from_ = 0;
};

// Starts the host on a legacy terminal (it answers DA1 only) and waits for the first frame.
void StartLegacy(PtyTerminal& term) {
  ASSERT_TRUE(term.ReadUntil("\x1b[?1049h\x1b[?7l\x1b[?1003h\x1b[?1006h\x1b[?2004h\x1b="));
  ASSERT_TRUE(term.ReadUntil("\x1b[?u\x1b[c"));
  term.Send("\x1b[?62;22c");
  ASSERT_TRUE(term.ReadUntil("\x1b[>4;1m"));
  ASSERT_TRUE(term.ReadUntil(" KRIL platform demo"));
  EXPECT_TRUE(term.TermiosRaw());
}

TEST(RealTerminal, LegacyTerminalIsSetUpAndRestoredOnExit) {
  PtyTerminal term(100, 30);
  StartLegacy(term);
  term.Send("\x1b[15;2~");  // Shift-F5 reaches the program as 00h/58h
  EXPECT_TRUE(term.ReadUntil("00/58"));
  term.Send("\x1b");  // Esc quits the demo once the ESC is known to stand alone
  EXPECT_TRUE(term.ReadUntil(kLegacyRestore));
  int status = term.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(term.TermiosRestored());
}

TEST(RealTerminal, KittyTerminalGetsTheProtocolPushedAndPopped) {
  PtyTerminal term(100, 30);
  ASSERT_TRUE(term.ReadUntil("\x1b[?u\x1b[c"));
  term.Send("\x1b[?0u\x1b[?62;22c");
  ASSERT_TRUE(term.ReadUntil("\x1b[>27u"));
  // 24-bit colour once the terminal has the kitty protocol: the title's blue background.
  ASSERT_TRUE(term.ReadUntil("48;2;0;0;170m KRIL platform demo"));
  term.Send("\x1b[57443;3u");  // a tap of Alt alone, as long as a hand makes it
  usleep(100 * 1000);
  term.Send("\x1b[57443;1:3u");
  // The demo counts it in row 19, column 60: CUP there, maybe an SGR, then "1".
  ASSERT_TRUE(term.ReadUntil("\x1b[19;60H"));
  ASSERT_TRUE(term.ReadUntil("1", 1000));
  std::string after = term.output().substr(term.output().rfind("\x1b[19;60H"));
  EXPECT_TRUE(after.rfind("\x1b[19;60H1", 0) == 0 || after.find("m1") == after.find('m'))
      << after.substr(0, 60);
  term.Send("\x1b[27u");
  EXPECT_TRUE(term.ReadUntil("\x1b[<u\x1b[?1006l"));
  term.Wait();
  EXPECT_TRUE(term.TermiosRestored());
}

TEST(RealTerminal, RestoredWhenTheHostIsKilledOrTheProgramCrashes) {
  {
    PtyTerminal term(100, 30);
    StartLegacy(term);
    kill(term.pid(), SIGTERM);
    EXPECT_TRUE(term.ReadUntil(kLegacyRestore));
    int status = term.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(term.TermiosRestored());
  }
  {
    PtyTerminal term(100, 30);
    StartLegacy(term);
    // The program on the host's pty is the host's only child.
    std::string children;
    {
      std::string path = "/proc/" + std::to_string(term.pid()) + "/task/" +
                         std::to_string(term.pid()) + "/children";
      FILE* f = std::fopen(path.c_str(), "r");
      ASSERT_NE(f, nullptr);
      char buf[64] = {};
      ASSERT_NE(std::fgets(buf, sizeof buf, f), nullptr);
      std::fclose(f);
      children = buf;
    }
    kill(std::atoi(children.c_str()), SIGKILL);
    EXPECT_TRUE(term.ReadUntil(kLegacyRestore));
    int status = term.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL) << status;
    EXPECT_TRUE(term.TermiosRestored());
  }
}

TEST(RealTerminal, SmallTerminalShowsTheNotice) {
  PtyTerminal term(60, 20);
  ASSERT_TRUE(term.ReadUntil("\x1b[?u\x1b[c"));
  term.Send("\x1b[?62c");
  EXPECT_TRUE(term.ReadUntil("KRIL needs a terminal of 80 x 25; this one is 60 x 20."));
}

}  // namespace
