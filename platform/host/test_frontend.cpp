/*
 * Runs a Host on a thread of its own and drives it from the test's thread. Input methods build
 * InputEvents and inject them into the Host, while the screen and BIOS getters read the PC memory
 * directly, without asking the Host. The waiting methods look at that memory again whenever the
 * platform's change counter moves, or after a short time-out. The exit code crosses threads under
 * Impl's mutex and condition variable. If the shared PC memory cannot be created there is no Host:
 * input is dropped and WaitExit gives -1 at once.
 */
#include "platform/host/test_frontend.h"

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/host/host.h"
#include "platform/pc/bios.h"
#include "platform/pc/pc.h"

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

// A display that stores frames instead of showing them. The mutex lets a test copy the bytes while
// another thread appends, and the size is atomic so that Resize needs no lock.
class RecordingDisplay : public Display {
 public:
  RecordingDisplay(int columns, int rows) : columns_(columns), rows_(rows) {}
  void Write(std::string_view frame) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Keep the recent output only: a long test must not grow without bound.
    if (bytes_.size() > (4u << 20)) bytes_.erase(0, bytes_.size() / 2);
    bytes_.append(frame);
  }
  void Size(int& columns, int& rows) override {
    columns = columns_.load();
    rows = rows_.load();
  }
  void Resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
  }
  // Returns a copy, so the caller can search it while more frames arrive.
  std::string Bytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
  }

 private:
  mutable std::mutex mutex_;
  std::string bytes_;
  std::atomic<int> columns_, rows_;
};

// Each cell is one word, character in the low byte and attribute in the high byte. The address is
// asked for on each call because it depends on the monochrome setting.
const uint16_t* Cells() {
  return reinterpret_cast<const uint16_t*>(bios::VideoMemory());
}

}  // namespace

// The state shared with the host thread. The display is declared before the host, which is given a
// pointer to it, so on destruction the host goes first. The mutex guards exited and exitCode once
// the thread runs.
struct TestTerminal::Impl {
  TestOptions options;
  RecordingDisplay display;
  std::unique_ptr<Host> host;
  std::thread thread;
  std::mutex mutex;
  std::condition_variable exitedCv;
  bool exited = false;
  int exitCode = -1;
  // Buttons of the last SendMouse call; the next call is compared with them.
  int mouseButtons = 0;

  explicit Impl(TestOptions o) : options(std::move(o)), display(options.columns, options.rows) {}
};

TestTerminal::TestTerminal(TestOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {
  Impl& s = *impl_;
  // The PC must exist before the Host is built. The row argument is 50 for a terminal of 50 rows
  // or more and 43 for a smaller one, so the default 25 gives 43.
  if (!pc::CreateShared(s.options.monochrome, s.options.rows >= 50 ? 50 : 43)) {
    s.exited = true;
    return;
  }
  // Both the present flag and the mouse interrupt vector are cleared, before the program starts,
  // so it finds no driver whichever of the two it checks.
  if (!s.options.mouse) {
    pc::Platform().mouse.present = 0;
    std::memset(pc::At(pc::kVectorMouse), 0, 4);
  }
  HostOptions h;
  h.program = s.options.program;
  h.argv.push_back(s.options.program);
  h.argv.insert(h.argv.end(), s.options.args.begin(), s.options.args.end());
  h.environment = s.options.environment;
  h.directory = s.options.directory;
  h.display = &s.display;
  h.reportsReleases = s.options.reportsReleases;
  s.host = std::make_unique<Host>(std::move(h));
  // The thread holds a reference to Impl, which stays valid because the destructor joins before
  // impl_ is released. The lock is taken only after Run returns; held earlier, it would block
  // Running and WaitExit for the program's whole life.
  s.thread = std::thread([&s] {
    int code = s.host->Run();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.exitCode = code;
    s.exited = true;
    s.exitedCv.notify_all();
  });
}

// Ends in stages: a program still running is asked to stop, gets three seconds, and then its
// process is killed, since the join waits for Host::Run to return.
TestTerminal::~TestTerminal() {
  Impl& s = *impl_;
  if (s.thread.joinable()) {
    if (WaitExit(0) < 0 && !s.exited) {
      s.host->Stop();
      if (WaitExit(3000) < 0) {
        pid_t pid = s.host->ChildPid();
        if (pid > 0) kill(pid, SIGKILL);
      }
    }
    s.thread.join();
  }
}

void TestTerminal::Send(const InputEvent& e) {
  if (impl_->host) impl_->host->Inject({e});
}

void TestTerminal::SendKey(uint32_t key, uint8_t mods) {
  char32_t text = 0;
  // Only plain keys carry text: 'x' has the text 'x', but Alt-X and the special keys from
  // kFirstSpecial on carry 0.
  if (key < kFirstSpecial && !(mods & (kModCtrl | kModAlt))) text = key;
  Send(InputEvent::KeyPress(key, mods, text));
}

// Decodes UTF-8 by hand: the lead byte gives the length and the top bits, and each following byte
// adds six bits. For C3 A9 that is 03h, then 03h << 6 | 29h = E9h. A sequence cut off by the end
// of the text stops there. Control characters without a key below are dropped, and all events go
// to the host in one batch.
void TestTerminal::SendText(std::string_view utf8) {
  std::vector<InputEvent> events;
  for (size_t i = 0; i < utf8.size();) {
    uint8_t b = static_cast<uint8_t>(utf8[i]);
    char32_t c = b;
    int n = 1;
    if (b >= 0xF0)
      n = 4, c = b & 0x07;
    else if (b >= 0xE0)
      n = 3, c = b & 0x0F;
    else if (b >= 0xC0)
      n = 2, c = b & 0x1F;
    for (int k = 1; k < n && i + k < utf8.size(); ++k)
      c = c << 6 | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
    i += static_cast<size_t>(n);
    if (c == '\r' || c == '\n')
      events.push_back(InputEvent::KeyPress(kEnter));
    else if (c == '\t')
      events.push_back(InputEvent::KeyPress(kTab));
    else if (c == 0x1B)
      events.push_back(InputEvent::KeyPress(kEscape));
    else if (c == 0x7F || c == 0x08)
      events.push_back(InputEvent::KeyPress(kBackspace));
    else if (c >= 0x20)
      events.push_back(InputEvent::KeyPress(c, 0, c));
  }
  if (impl_->host) impl_->host->Inject(std::move(events));
}

void TestTerminal::Press(uint32_t modifierKey) {
  Send(InputEvent::KeyPress(modifierKey));
}

void TestTerminal::Release(uint32_t modifierKey) {
  InputEvent e = InputEvent::KeyPress(modifierKey);
  e.action = InputEvent::kRelease;
  Send(e);
}

// Sends one event for each button that changed, or a single motion event when none did. Going from
// 0 to 3 sends a press of SGR button 0, then one of button 2, both at the new cell.
void TestTerminal::SendMouse(int column, int row, int buttons) {
  // Driver bits (0 left, 1 right, 2 middle) to SGR buttons (0 left, 1 middle, 2 right).
  static constexpr int kSgr[3] = {0, 2, 1};
  int old = impl_->mouseButtons;
  impl_->mouseButtons = buttons;
  InputEvent e;
  e.type = InputEvent::kMouse;
  e.column = column - 1;
  e.row = row - 1;
  bool any = false;
  for (int bit = 0; bit < 3; ++bit) {
    bool was = old & (1 << bit), now = buttons & (1 << bit);
    if (was == now) continue;
    e.button = kSgr[bit];
    e.motion = false;
    e.action = now ? InputEvent::kPress : InputEvent::kRelease;
    Send(e);
    any = true;
  }
  if (!any) {
    e.motion = true;
    // In SGR motion reports 3 means no button. With several held the highest driver bit wins:
    // buttons 5 (left and middle) reports 1.
    e.button = 3;
    for (int bit = 0; bit < 3; ++bit)
      if (buttons & (1 << bit)) e.button = kSgr[bit];
    e.action = InputEvent::kPress;
    Send(e);
  }
}

void TestTerminal::SendWheel(int column, int row, bool up) {
  InputEvent e;
  e.type = InputEvent::kMouse;
  e.column = column - 1;
  e.row = row - 1;
  // SGR numbers the wheel as buttons 64 (up) and 65 (down).
  e.button = up ? 64 : 65;
  Send(e);
}

void TestTerminal::Resize(int columns, int rows) {
  // The new size is stored first, so the host finds it when told of the change.
  impl_->display.Resize(columns, rows);
  if (impl_->host) impl_->host->Resized();
}

void TestTerminal::SendBytes(std::string_view bytes) {
  if (impl_->host) impl_->host->InjectBytes(bytes);
}

int TestTerminal::Rows() const {
  return bios::Rows();
}

std::vector<std::string> TestTerminal::Screen() const {
  std::vector<std::string> rows;
  for (int r = 1; r <= Rows(); ++r) rows.push_back(Row(r));
  return rows;
}

std::string TestTerminal::Row(int row) const {
  return Text(1, row, Columns());
}

int TestTerminal::Columns() const {
  return bios::Columns();
}

// Stops at the right edge: column 78 with width 10 on an 80-column screen gives three characters.
// A row off the screen gives NUL characters, not a shorter string.
std::string TestTerminal::Text(int column, int row, int width) const {
  std::string text;
  for (int c = column; c < column + width && c <= Columns(); ++c)
    text += static_cast<char>(Char(c, row));
  return text;
}

uint8_t TestTerminal::Char(int column, int row) const {
  return static_cast<uint8_t>(Cell(column, row) & 0xFF);
}

uint8_t TestTerminal::Attr(int column, int row) const {
  return static_cast<uint8_t>(Cell(column, row) >> 8);
}

uint16_t TestTerminal::Cell(int column, int row) const {
  // A row of the current mode, which may be the terminal mode of a program on the pty.
  int columns = Columns();
  // At the standard width, rows below the current mode's last one can be read too, up to kMaxRows;
  // at another width only the mode's own rows. Outside these limits the cell reads as 0.
  int rows = std::max(Rows(), columns == pc::kColumns ? pc::kMaxRows : 0);
  if (column < 1 || column > columns || row < 1 || row > rows) return 0;
  return Cells()[(row - 1) * columns + (column - 1)];
}

void TestTerminal::Cursor(int& column, int& row) const {
  bios::GetCursorPos(row, column);
  ++row;
  ++column;
}

bool TestTerminal::CursorVisible() const {
  uint8_t start, end;
  bios::GetCursorShape(start, end);
  // Bit 20h of the start line hides the cursor.
  return !(start & 0x20);
}

uint8_t TestTerminal::ShiftFlags() const {
  return pc::Memory()[pc::kBdaShiftFlags];
}

int TestTerminal::KeysWaiting() const {
  uint16_t head, tail;
  std::memcpy(&head, pc::At(pc::kBdaKbdHead), 2);
  std::memcpy(&tail, pc::At(pc::kBdaKbdTail), 2);
  // The ring is 32 bytes with two bytes per key. Adding 32 keeps the difference positive after the
  // tail has wrapped: head 3Ch and tail 20h give (-28 + 32) % 32 = 4 bytes, so 2 keys.
  return ((tail - head + 32) % 32) / 2;
}

void TestTerminal::MouseState(int& column, int& row, int& buttons) const {
  const pc::MouseDriver& m = pc::Platform().mouse;
  // The driver counts pixels, 8 to a cell: x = 632 is column 80.
  column = m.x / 8 + 1;
  row = m.y / 8 + 1;
  buttons = static_cast<int>(m.buttons.load());
}

bool TestTerminal::SystemProgramActive() const {
  return KeyboardOwnerAlive();
}

std::string TestTerminal::Rendered() const {
  return impl_->display.Bytes();
}

uint64_t TestTerminal::Frames() const {
  return impl_->host ? impl_->host->Frames() : 0;
}

// The condition is tested before the deadline, so even a time-out of 0 tests it once. The 10 ms
// limit on each wait also catches conditions that change without moving the counter.
bool TestTerminal::WaitUntil(const std::function<bool()>& condition, int timeoutMs) const {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    uint32_t seen = pc::Platform().changeCounter.load();
    pc::WaitChange(seen, 10);
  }
}

bool TestTerminal::WaitForText(std::string_view text, int timeoutMs) const {
  return WaitUntil(
      [&] {
        // Rows are searched one by one, so text that wraps onto the next row is not found.
        for (const std::string& row : Screen())
          if (row.find(text) != std::string::npos) return true;
        return false;
      },
      timeoutMs);
}

bool TestTerminal::WaitForSystemProgram(int timeoutMs) const {
  return WaitUntil([&] { return SystemProgramActive(); }, timeoutMs);
}

// Each move of the change counter restarts the quiet period. Returning says nothing about which
// came first, quiet or time-out.
void TestTerminal::WaitIdle(int quietMs, int timeoutMs) const {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  uint32_t seen = pc::Platform().changeCounter.load();
  auto quietSince = Clock::now();
  while (Clock::now() < deadline) {
    uint32_t now = pc::WaitChange(seen, 10);
    if (now != seen) {
      seen = now;
      quietSince = Clock::now();
    } else if (Clock::now() - quietSince >= std::chrono::milliseconds(quietMs)) {
      return;
    }
  }
}

int TestTerminal::WaitExit(int timeoutMs) {
  std::unique_lock<std::mutex> lock(impl_->mutex);
  // The predicate also covers an exit that came before this call, whose notification has already
  // passed.
  if (!impl_->exitedCv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [&] { return impl_->exited; }))
    return -1;
  return impl_->exitCode;
}

int TestTerminal::ProgramPid() const {
  return impl_->host ? static_cast<int>(impl_->host->ChildPid()) : 0;
}

bool TestTerminal::Running() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return !impl_->exited;
}

}  // namespace host
