// The idle call on the real PC (shared memory, futex): it sleeps until something new, a
// deadline or the clock's next second, and never spins on a key that waits untaken.
#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/pc/bios.h"
#include "platform/pc/clock.h"
#include "platform/pc/mouse.h"
#include "platform/pc/pc.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class IdleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(pc::CreateShared(false, 50)); }
  void SetUp() override {
    while (bios::KeyWaiting()) bios::ReadKey();
    // Start just after a second began, so the clock's own wake-up is far off, and with
    // everything so far seen.
    timespec ts;
    do {
      pc::Idle();
      clock_gettime(CLOCK_REALTIME, &ts);
    } while (ts.tv_nsec > 100'000'000);
    pc::Idle(pc::Millis());
  }
  static long long MsOf(const std::function<void()>& body) {
    auto start = Clock::now();
    body();
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
  }
};

TEST_F(IdleTest, AnythingNewEndsTheWait) {
  struct Case {
    const char* what;
    std::function<void()> happen;
  } cases[] = {
      {"a key", [] { bios::PushKey(0x1E61); }},
      {"a shift change", [] { bios::SetShiftFlags(0x08); }},
      {"a mouse change", [] { mouse::Report(16, 16, 1); }},
  };
  for (const Case& c : cases) {
    SetUp();
    // From another process or thread while the program sleeps ...
    std::thread later([&] {
      std::this_thread::sleep_for(milliseconds(50));
      c.happen();
    });
    long long ms = MsOf([] { pc::Idle(); });
    later.join();
    EXPECT_GE(ms, 40) << c.what;
    EXPECT_LT(ms, 500) << c.what;
    // ... and while the program is busy between two idle calls: the next call returns.
    SetUp();
    c.happen();
    EXPECT_LT(MsOf([] { pc::Idle(); }), 100) << c.what << " between two calls";
  }
  bios::SetShiftFlags(0);
  mouse::Report(0, 0, 0);
}

TEST_F(IdleTest, CallerDeadlinesShortenTheWait) {
  struct Case {
    const char* what;
    std::function<void()> wait;
  } cases[] = {
      {"deadline argument", [] { pc::Idle(pc::Millis() + 30); }},
      {"WakeBy",
       [] {
         pc::WakeBy(pc::Millis() + 30);
         pc::Idle();
       }},
      {"IdleLimit",
       [] {
         pc::IdleLimit limit(30);
         pc::Idle();
       }},
  };
  for (const Case& c : cases) {
    SetUp();
    long long ms = MsOf(c.wait);
    EXPECT_GE(ms, 25) << c.what;
    EXPECT_LT(ms, 500) << c.what;
  }
  // WakeBy holds for one call only; IdleLimit only while it lives.
  SetUp();
  pc::WakeBy(pc::Millis() + 30);
  pc::Idle();
  EXPECT_GE(MsOf([] { pc::Idle(); }), 500);
}

TEST_F(IdleTest, WithNothingNewItWakesForTheClocksNextSecond) {
  int second = pc::Now().second;
  long long ms = MsOf([] { pc::Idle(); });
  EXPECT_GE(ms, 800);
  EXPECT_LT(ms, 1200);
  EXPECT_NE(pc::Now().second, second);
}

TEST_F(IdleTest, AKeyLeftWaitingDoesNotMakeItSpin) {
  // A wait for the mouse button's release, with a key typed meanwhile: the loop looks at
  // the waiting key but never takes it.
  bios::PushKey(0x1E61);
  uint64_t end = pc::Millis() + 300;
  int calls = 0;
  while (pc::Millis() < end) {
    bios::KeyWaiting();
    pc::Idle(end);
    ++calls;
  }
  EXPECT_LT(calls, 10);
  // A program that takes its keys reads type-ahead without sleeping between them.
  for (uint16_t k : {0x3062, 0x2E63, 0x2064}) bios::PushKey(k);
  long long ms = MsOf([] {
    for (int i = 0; i < 4; ++i) {
      while (!bios::KeyWaiting()) pc::Idle();
      bios::ReadKey();
      pc::Idle();
    }
  });
  EXPECT_LT(ms, 100);
}

}  // namespace
