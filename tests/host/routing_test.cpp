// Routing through the host: keys, shift flags and the mouse reach the BIOS and the mouse
// driver while a system program holds the keyboard, and the pty again once it is gone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/test_frontend.h"
#include "platform/pc/bios.h"
#include "platform/pc/mouse.h"
#include "platform/pc/pc.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

// A shell that runs the keyboard holder, then reads a line from the pty.
struct Held {
  std::string dir, stop;
  std::unique_ptr<TestTerminal> term;

  explicit Held(bool releases) {
    char tmpl[] = "/tmp/kril-host-XXXXXX";
    dir = mkdtemp(tmpl);
    stop = dir + "/stop";
    TestOptions o;
    o.program = "/bin/sh";
    o.args = {"-c", HOST_TEST_PROGRAM " hold " + stop + "; read line; echo \"got:$line\""};
    o.reportsReleases = releases;
    term = std::make_unique<TestTerminal>(o);
    EXPECT_TRUE(term->WaitForText("holding the keyboard"));
    EXPECT_TRUE(term->WaitForSystemProgram());
  }
  ~Held() {
    Release();
    unlink(stop.c_str());
    term.reset();
    rmdir(dir.c_str());
  }
  void Release() {
    if (FILE* f = std::fopen(stop.c_str(), "w")) std::fclose(f);
  }
  // The next n BIOS keys, as the program would read them.
  std::vector<uint16_t> Keys(size_t n) {
    std::vector<uint16_t> keys;
    while (keys.size() < n) {
      if (!term->WaitUntil([&] { return bios::KeyWaiting(); }, 2000)) break;
      keys.push_back(bios::ReadKey());
    }
    return keys;
  }
  bool Flags(uint8_t flags) {
    return term->WaitUntil([&] { return term->ShiftFlags() == flags; }, 2000);
  }
};

TEST(Routing, KeysGoToTheBiosBufferInOrderEvenWhenItIsFull) {
  Held h(true);
  TestTerminal& t = *h.term;
  t.SendKey(kF1);
  t.SendKey(kF1, kModShift);
  t.SendKey(kF1 + 2, kModCtrl);
  t.SendKey('c', kModAlt);
  t.SendKey(kEnter, kModCtrl);
  t.SendKey(kKpAdd);
  t.SendKey('+');
  EXPECT_EQ(h.Keys(7),
            (std::vector<uint16_t>{0x3B00, 0x5400, 0x6000, 0x2E00, 0x1C0A, 0x4E2B, 0x0D2B}));
  // 40 keys at once: the 16-slot buffer takes 15, the host keeps the rest in order.
  std::string text = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
  t.SendText(text);
  ASSERT_TRUE(t.WaitUntil([&] { return t.KeysWaiting() == 15; }));
  std::string got;
  for (uint16_t k : h.Keys(text.size())) got += static_cast<char>(k & 0xFF);
  EXPECT_EQ(got, text);
}

TEST(Routing, ModifierPressesAndReleasesKeepTheShiftFlags) {
  Held h(true);
  TestTerminal& t = *h.term;
  struct Step {
    bool press;
    uint32_t key;
    uint8_t flags;
  } steps[] = {
      {true, kLeftShift, 0x02}, {true, kRightShift, 0x03}, {false, kLeftShift, 0x01},
      {true, kLeftCtrl, 0x05},  {true, kRightAlt, 0x0D},   {false, kRightShift, 0x0C},
      {false, kLeftCtrl, 0x08}, {false, kRightAlt, 0x00},
  };
  for (const Step& s : steps) {
    if (s.press)
      t.Press(s.key);
    else
      t.Release(s.key);
    EXPECT_TRUE(h.Flags(s.flags)) << "after key " << std::hex << s.key << " flags "
                                  << int(t.ShiftFlags());
  }
  // The same through the decoder, as a kitty terminal sends it.
  t.SendBytes("\x1b[57443;3u");
  EXPECT_TRUE(h.Flags(0x08));
  t.SendBytes("\x1b[57447;4u\x1b[57443;2:3u");
  EXPECT_TRUE(h.Flags(0x01));
  t.SendBytes("\x1b[57447;1:3u");
  EXPECT_TRUE(h.Flags(0x00));
  // A release lost while the terminal had no focus: the next key's modifiers correct it.
  t.Press(kLeftShift);
  ASSERT_TRUE(h.Flags(0x02));
  t.SendKey('a');
  EXPECT_TRUE(h.Flags(0x00));
  EXPECT_EQ(h.Keys(1), (std::vector<uint16_t>{0x1E61}));
}

TEST(Routing, LegacyTerminalStandInsForReleases) {
  Held h(false);
  TestTerminal& t = *h.term;
  // F12 is a tap of Alt alone: Alt down, then up, and no key.
  t.SendBytes("\x1b[24~");
  EXPECT_TRUE(h.Flags(0x08));
  EXPECT_TRUE(h.Flags(0x00));
  EXPECT_EQ(t.KeysWaiting(), 0);
  // A key typed right after F12 comes after the tap, not with Alt still down: a program
  // that saw it during the tap would take it as Alt with that key.
  t.SendBytes("\x1b[24~r");
  EXPECT_TRUE(h.Flags(0x08));
  bool keyDuringTap = false;
  EXPECT_TRUE(t.WaitUntil([&] {
    if ((t.ShiftFlags() & 0x08) && t.KeysWaiting() > 0) keyDuringTap = true;
    return t.ShiftFlags() == 0;
  }));
  EXPECT_FALSE(keyDuringTap);
  EXPECT_EQ(h.Keys(1), (std::vector<uint16_t>{0x1372}));
  // Shift-Tab holds Shift until the next key.
  t.SendBytes("\x1b[Z");
  EXPECT_EQ(h.Keys(1), (std::vector<uint16_t>{0x0F00}));
  EXPECT_TRUE(h.Flags(0x02));
  usleep(500 * 1000);
  EXPECT_EQ(t.ShiftFlags(), 0x02);
  t.SendBytes("x");
  EXPECT_TRUE(h.Flags(0x00));
  // Ctrl with a key shows in the flags for a moment; Alt never does (it would read as a
  // tap of Alt alone after the key).
  t.SendBytes("\x1b[1;5D");
  EXPECT_TRUE(h.Flags(0x04));
  EXPECT_TRUE(h.Flags(0x00));
  t.SendBytes("\x1b[1;3P");
  t.SendBytes("\x1b");  // a lone ESC is the Esc key once the terminal stays quiet
  EXPECT_EQ(h.Keys(4), (std::vector<uint16_t>{0x2D78, 0x7300, 0x6800, 0x011B}));
  EXPECT_EQ(t.ShiftFlags(), 0x00);
}

TEST(Routing, MouseReachesTheDriverAndTheWheelStepsTheCursor) {
  Held h(true);
  TestTerminal& t = *h.term;
  struct Step {
    int column, row, buttons;
  } steps[] = {{10, 5, 0}, {10, 5, 1}, {12, 6, 1}, {12, 6, 0}, {80, 25, 2}, {1, 1, 4}, {1, 1, 0}};
  for (const Step& s : steps) {
    t.SendMouse(s.column, s.row, s.buttons);
    EXPECT_TRUE(t.WaitUntil([&] {
      int c, r, b;
      t.MouseState(c, r, b);
      return c == s.column && r == s.row && b == s.buttons;
    })) << s.column
        << "," << s.row << " buttons " << s.buttons;
  }
  // A press and its release sent together (a touchpad tap) still show the button down long
  // enough for a program polling the driver to see the click.
  t.SendMouse(3, 4, 1);
  t.SendMouse(3, 4, 0);
  Clock::time_point down{}, up{};
  EXPECT_TRUE(t.WaitUntil(
      [&] {
        int c, r, b;
        t.MouseState(c, r, b);
        if (b == 1 && down == Clock::time_point{}) down = Clock::now();
        if (b == 0 && down != Clock::time_point{}) up = Clock::now();
        return up != Clock::time_point{};
      },
      2000));
  EXPECT_GE(up - down, std::chrono::milliseconds(20));
  // A right-button drag sent at once (press, three moves, release): the program sees the
  // button down on every row it crossed, as it marks entries by polling.
  for (int row = 10; row <= 13; ++row) t.SendMouse(45, row, 2);
  t.SendMouse(45, 13, 0);
  std::vector<int> rowsDown;
  EXPECT_TRUE(t.WaitUntil(
      [&] {
        int c, r, b;
        t.MouseState(c, r, b);
        if (b == 2 && (rowsDown.empty() || rowsDown.back() != r)) rowsDown.push_back(r);
        return b == 0 && !rowsDown.empty();
      },
      2000));
  EXPECT_EQ(rowsDown, (std::vector<int>{10, 11, 12, 13}));
  // The host draws the driver's cursor as an inverted cell while it is shown.
  mouse::Show();
  t.SendMouse(5, 3, 0);
  EXPECT_TRUE(t.WaitUntil(
      [&] { return t.Rendered().find("\x1b[3;5H\x1b[0;30;47m ") != std::string::npos; }));
  mouse::Hide();
  t.SendWheel(5, 5, true);
  t.SendWheel(5, 5, false);
  EXPECT_EQ(h.Keys(2), (std::vector<uint16_t>{0x4800, 0x5000}));
}

TEST(Routing, KeysGoBackToThePtyWhenTheProgramEndsOrCrashes) {
  {
    Held h(true);
    h.Release();
    ASSERT_TRUE(h.term->WaitUntil([&] { return !h.term->SystemProgramActive(); }));
    h.term->SendText("after\r");
    EXPECT_TRUE(h.term->WaitForText("got:after"));
  }
  {
    Held h(true);
    kill(pc::Platform().keyboardOwner.load(), SIGKILL);  // a crash: no EndConsoleProgram
    ASSERT_TRUE(h.term->WaitUntil([&] { return !h.term->SystemProgramActive(); }));
    h.term->SendText("crash\r");
    EXPECT_TRUE(h.term->WaitForText("got:crash"));
  }
}

TEST(Routing, APasteWithoutItsEndEndsAfterASilence) {
  Held h(true);
  TestTerminal& t = *h.term;
  t.SendBytes("\x1b[200~hi");
  EXPECT_EQ(h.Keys(2), (std::vector<uint16_t>{0x2368, 0x1769}));
  // Esc and the arrows work again once the terminal has been quiet for a moment.
  usleep(700 * 1000);
  t.SendBytes("\x1b[A");
  t.SendBytes("\x1b");
  EXPECT_EQ(h.Keys(2), (std::vector<uint16_t>{0x4800, 0x011B}));
}

TEST(Routing, KeysTypedWhileTheScreenIsCoveredAreDropped) {
  Held h(true);
  TestTerminal& t = *h.term;
  t.Resize(70, 25);
  ASSERT_TRUE(
      t.WaitUntil([&] { return t.Rendered().find("KRIL needs a terminal") != std::string::npos; }));
  t.SendText("ab");
  t.SendMouse(3, 3, 1);
  t.SendMouse(3, 3, 0);
  t.Press(kLeftShift);  // the shift flags still follow the modifier keys
  EXPECT_TRUE(h.Flags(0x02));
  t.Release(kLeftShift);
  EXPECT_TRUE(h.Flags(0x00));
  t.Resize(80, 25);
  t.SendText("c");
  EXPECT_EQ(h.Keys(1), (std::vector<uint16_t>{0x2E63}));
  EXPECT_EQ(t.KeysWaiting(), 0);
  int column, row, buttons;
  t.MouseState(column, row, buttons);
  EXPECT_NE(column, 3) << "the click on the covered screen reached the driver";
}

// A program in its 43-line mode on a terminal of 25 rows: the notice covers the screen,
// but the key that takes the program back to 25 lines must still reach it.
TEST(Routing, KeysReachAProgramWhoseTallerModeTheTerminalCannotShow) {
  Held h(true);
  TestTerminal& t = *h.term;
  uint8_t saved = pc::Memory()[pc::kBdaRowsMinus1];
  pc::Memory()[pc::kBdaRowsMinus1] = 42;
  pc::NotifyChanged();
  ASSERT_TRUE(
      t.WaitUntil([&] { return t.Rendered().find("KRIL needs a terminal") != std::string::npos; }));
  t.SendText("c");
  EXPECT_EQ(h.Keys(1), (std::vector<uint16_t>{0x2E63}));
  pc::Memory()[pc::kBdaRowsMinus1] = saved;
  pc::NotifyChanged();
}

// A job that ignores the hang-up and termination, in a process group of its own (as the
// command interpreter starts programs), ends with the host.
TEST(Routing, StoppingTheHostEndsEveryJobOfItsSession) {
  char tmpl[] = "/tmp/kril-host-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string pidFile = dir + "/pid";
  TestOptions o;
  o.program = "/bin/sh";
  o.args = {"-c", HOST_TEST_PROGRAM " stubborn " + pidFile + "; echo after"};
  auto term = std::make_unique<TestTerminal>(o);
  ASSERT_TRUE(term->WaitForText("stubborn"));
  FILE* f = std::fopen(pidFile.c_str(), "r");
  ASSERT_NE(f, nullptr);
  int pid = 0;
  ASSERT_EQ(std::fscanf(f, "%d", &pid), 1);
  std::fclose(f);
  auto start = Clock::now();
  term.reset();  // the host is told to stop
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
  auto gone = [pid] {
    FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!stat) return true;
    char text[256] = {};
    size_t n = std::fread(text, 1, sizeof text - 1, stat);
    std::fclose(stat);
    const char* end = std::strrchr(text, ')');
    return n == 0 || !end || end[2] == 'Z';
  };
  for (int i = 0; i < 100 && !gone(); ++i) usleep(20 * 1000);
  EXPECT_TRUE(gone()) << "the stubborn job " << pid << " outlived the host";
  if (!gone()) kill(pid, SIGKILL);
  unlink(pidFile.c_str());
  rmdir(dir.c_str());
}

TEST(Demo, DrawsReadsKeysAndMouseAndRunsAHostCommand) {
  TestOptions o;
  o.program = KRILDEMO_PROGRAM;
  o.environment = {"KRILDEMO_COMMAND=echo hello from the host"};
  TestTerminal t(o);
  ASSERT_TRUE(t.WaitForText("KRIL platform demo"));
  EXPECT_EQ(t.Char(7, 4), 0x01) << "glyph table starts with 00h 01h";
  t.SendKey(kF1 + 2, kModCtrl);
  EXPECT_TRUE(t.WaitForText("00/60"));
  t.SendMouse(10, 5, 1);
  EXPECT_TRUE(t.WaitForText("column 10 row 5 L"));
  t.SendMouse(10, 5, 0);
  t.SendKey(kF1 + 1);
  ASSERT_TRUE(t.WaitForText("-- the command ended"));
  EXPECT_EQ(t.Text(1, 1, 19), "hello from the host");
  EXPECT_EQ(t.Text(1, 2, 20), "-- the command ended");
  t.SendKey('x');
  ASSERT_TRUE(t.WaitForText("KRIL platform demo"));
  t.SendKey(kEscape);
  EXPECT_EQ(t.WaitExit(), 0);
}

}  // namespace
}  // namespace host

namespace host {
namespace {

// A system program started with no host: under a terminal it runs again under the `kril`
// beside it; without one it refuses.
TEST(Session, WithoutAHostTheProgramGetsOneOrRefuses) {
  namespace fs = std::filesystem;
  char tmpl[] = "/tmp/kril-host-XXXXXX";
  fs::path dir = mkdtemp(tmpl);
  fs::copy_file(HOST_TEST_PROGRAM, dir / "prog");
  // Any program whose main becomes the console host when it finds no PC will do as `kril`.
  fs::copy_file(KRILDEMO_PROGRAM, dir / "kril");
  fs::path out = dir / "screen.txt";

  std::string refuse = "env -u KRIL_PC_FD " + (dir / "prog").string() + " probe " + out.string() +
                       " </dev/null >/dev/null 2>&1";
  int status = std::system(refuse.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
  EXPECT_FALSE(fs::exists(out));

  TestOptions o;
  o.program = (dir / "prog").string();
  o.args = {"probe", out.string()};
  o.environment = {"KRIL_PC_FD"};
  TestTerminal t(o);
  EXPECT_EQ(t.WaitExit(), 0);
  EXPECT_TRUE(fs::exists(out)) << "the program ran under a host of its own";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace host
