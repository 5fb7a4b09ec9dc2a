#include "platform/pc/pc.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/pc/bios.h"
#include "platform/pc/clock.h"
#include "platform/pc/crt.h"
#include "platform/pc/headless.h"
#include "platform/pc/mouse.h"

namespace {

namespace hl = pc::headless;

class PcTest : public ::testing::Test {
 protected:
  void SetUp() override { hl::Start(); }
  void TearDown() override { hl::Stop(); }
};

TEST_F(PcTest, KeyboardRingKeepsOrderAndRefusesOverflow) {
  int pushed = 0;
  while (bios::PushKey(static_cast<uint16_t>(0x1E00 | ('a' + pushed)))) ++pushed;
  EXPECT_EQ(pushed, 15);  // a 16-slot ring holds 15 keys
  for (int i = 0; i < pushed; ++i) EXPECT_EQ(bios::ReadKey(), 0x1E00 | ('a' + i));
  EXPECT_FALSE(bios::KeyWaiting());
}

TEST_F(PcTest, ExtendedKeyReadsAsZeroThenScanCode) {
  hl::Key(0, 0x3B);  // F1
  hl::Text("x");
  EXPECT_EQ(crt::ReadKey(), 0);
  EXPECT_EQ(crt::ReadKey(), 0x3B);
  EXPECT_EQ(crt::ReadKey(), 'x');
  EXPECT_THROW(crt::ReadKey(), hl::ScriptEnded);
}

TEST_F(PcTest, ScriptEndsOnlyAfterTheProgramTookEveryKey) {
  hl::Text("a");
  EXPECT_TRUE(bios::KeyWaiting());         // the last key of the script is now in the buffer
  for (int i = 0; i < 5; ++i) pc::Idle();  // idling with a key waiting never ends the script
  EXPECT_EQ(bios::ReadKey() & 0xFF, 'a');
  pc::Idle();  // the one idle call the program gets after its last key
  EXPECT_THROW(pc::Idle(), hl::ScriptEnded);
}

TEST_F(PcTest, ScrollWindowMovesRowsAndFills) {
  crt::Init();
  for (int r = 1; r <= 4; ++r) {
    crt::GotoXY(1, r);
    crt::Write(std::string(1, static_cast<char>('0' + r)));
  }
  bios::ScrollUp(1, 0x1B, 0, 0, 3, 79);
  EXPECT_EQ(hl::Char(1, 1), '2');
  EXPECT_EQ(hl::Char(1, 3), '4');
  EXPECT_EQ(hl::Char(1, 4), ' ');
  EXPECT_EQ(hl::Attr(1, 4), 0x1B);
  bios::ScrollDown(2, 0x30, 0, 0, 3, 79);
  EXPECT_EQ(hl::Char(1, 3), '2');
  EXPECT_EQ(hl::Attr(1, 1), 0x30);
  bios::ScrollUp(0, 0x07, 0, 0, 3, 79);  // 0 lines clears the window
  EXPECT_EQ(hl::RowText(3), std::string(80, ' '));
}

TEST_F(PcTest, ConsoleWriteWrapsAndScrollsInsideItsWindow) {
  crt::Init();
  crt::Window(11, 2, 20, 3);
  crt::TextAttr = 0x1E;
  // Writing the window's last cell moves the cursor past it, which scrolls at once.
  crt::Write("0123456789abcdefghij");
  EXPECT_EQ(hl::RowText(2, 11, 10), "abcdefghij");
  EXPECT_EQ(hl::RowText(3, 11, 10), "          ");
  crt::Write("Z");
  EXPECT_EQ(hl::RowText(3, 11, 10), "Z         ");
  EXPECT_EQ(hl::Attr(12, 3), 0x1E);
  EXPECT_EQ(hl::Char(10, 2), ' ');  // outside the window untouched
  EXPECT_EQ(crt::WhereX(), 2);
  EXPECT_EQ(crt::WhereY(), 2);
}

TEST_F(PcTest, TextModeSwitchesBetween25AndAdapterRows) {
  crt::TextMode(crt::kCO80 + crt::kFont8x8);
  EXPECT_EQ(crt::ScreenRows(), 50);
  EXPECT_EQ(crt::LastMode(), 0x103);
  crt::TextMode(crt::LastMode() - 0x100);
  EXPECT_EQ(crt::ScreenRows(), 25);
  EXPECT_EQ(crt::LastMode(), 3);
}

TEST(PcHeadless, MonochromeAdapterUsesSegmentB000AndNoMouse) {
  hl::Options options;
  options.monochrome = true;
  options.mouse = false;
  options.rows = 43;
  options.adapterRows = 43;
  hl::Start(options);
  EXPECT_TRUE(bios::Monochrome());
  EXPECT_EQ(bios::VideoSegment(), 0xB000);
  EXPECT_EQ(bios::Rows(), 43);
  EXPECT_FALSE(mouse::VectorPresent());
  hl::Stop();
}

TEST_F(PcTest, MouseEventsArriveInScriptOrderAsPixels) {
  hl::Mouse(1, 1, 1);
  hl::Mouse(10, 5, 0);
  ASSERT_TRUE(mouse::VectorPresent());
  ASSERT_EQ(mouse::Reset(), 0xFFFF);
  int x, y, b;
  mouse::GetState(x, y, b);  // applies the first event
  mouse::GetState(x, y, b);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(b, 1);
  pc::Idle();  // retires it once the program has seen it
  mouse::GetState(x, y, b);
  EXPECT_EQ(x, 72);
  EXPECT_EQ(y, 32);
  EXPECT_EQ(b, 0);
}

TEST_F(PcTest, ShiftFlagsHoldUntilSeenAndWaitsPassFakeTime) {
  hl::Shift(0x08);
  hl::Wait(1000);
  hl::Shift(0x00);
  pc::Idle();
  EXPECT_EQ(bios::ShiftFlags(), 0x08);
  uint64_t before = pc::Millis();
  while (bios::ShiftFlags() != 0) pc::Idle();
  EXPECT_GE(pc::Millis() - before, 1000u);
}

TEST_F(PcTest, FakeClockStartsAtTheGivenTime) {
  pc::DateTime t = pc::Now();
  EXPECT_EQ(t.year, 2026);
  EXPECT_EQ(t.hour, 9);
  EXPECT_EQ(t.minute, 5);
  EXPECT_EQ(t.second, 7);
  pc::Delay(2000);
  EXPECT_EQ(pc::Now().second, 9);
}

TEST(PcShared, ChildProcessSeesAndChangesTheSameMemory) {
  ASSERT_TRUE(pc::CreateShared(false, 50));
  pc::At(pc::kLauncherSegment, pc::kCommandBufferOffset)[0] = 4;
  pid_t child = fork();
  if (child == 0) {
    // A child of the run maps the same memory by the inherited descriptor.
    uint8_t* buffer = pc::At(pc::kLauncherSegment, pc::kCommandBufferOffset);
    bool ok = buffer[0] == 4 && bios::PushKey(0x1C0D);
    buffer[0] = 9;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(pc::At(pc::kLauncherSegment, pc::kCommandBufferOffset)[0], 9);
  EXPECT_EQ(bios::ReadKey(), 0x1C0D);
}

TEST(PcShared, IdleSleepsBrieflyWithoutInput) {
  ASSERT_TRUE(pc::CreateShared(false, 50));
  uint64_t start = pc::Millis();
  // A caller with a time of its own (an auto-repeat) gives the idle call its deadline.
  for (int i = 0; i < 20; ++i) pc::Idle(pc::Millis() + 5);
  uint64_t spent = pc::Millis() - start;
  EXPECT_GE(spent, 50u);  // it really sleeps: a polling loop costs no CPU
  EXPECT_LT(spent, 1000u);
}

}  // namespace
