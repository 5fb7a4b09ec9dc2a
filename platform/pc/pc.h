// The emulated PC: one real-mode address space shared by every process of a KRIL run.
//
// Real-mode addresses are segment * 16 + offset into this memory. The BIOS data area,
// the text video memory, the launcher's data (with the CommandBuffer) and the platform's
// own state (mouse driver, DOS current directories, host signals) all live at fixed
// addresses inside it, so a child process sees what its parent left, as on DOS.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace pc {

constexpr uint32_t kMemorySize = 0x110000;  // 1 MiB plus the high memory area

constexpr uint32_t Linear(uint16_t segment, uint16_t offset) {
  return uint32_t(segment) * 16u + offset;
}

// Base of the PC memory of this process (shared, or the headless in-process copy).
// Null before Attach/CreateShared/headless creation.
uint8_t* Memory();
inline uint8_t* At(uint32_t linear) {
  return Memory() + linear;
}
inline uint8_t* At(uint16_t segment, uint16_t offset) {
  return Memory() + Linear(segment, offset);
}

// True when the address range [linear, linear + size) lies inside the PC memory.
constexpr bool InMemory(uint64_t linear, uint64_t size) {
  return linear <= kMemorySize && size <= kMemorySize - linear;
}

// --- Creating and finding the memory --------------------------------------------------

// Environment variable naming the inherited descriptor of the shared memory.
constexpr const char* kMemoryFdVariable = "KRIL_PC_FD";

// The console host creates the memory (memfd), initialises the BIOS data area for a
// colour (or monochrome) 80 x 25 screen and exports the descriptor to its children.
// adapterRows is what the "adapter" gives in the 8x8-font mode: 43 or 50.
bool CreateShared(bool monochrome, int adapterRows);
int SharedFd();

// A system program finds the memory its host created. False when there is none.
bool AttachInherited();

// Initialise a fresh BIOS data area and platform area in the current memory.
void InitMachine(bool monochrome, int adapterRows);

// --- Fixed addresses -------------------------------------------------------------------

// BIOS data area (segment 0040h), as linear addresses.
constexpr uint32_t kBdaEquipment = 0x410;   // word; bits 4-5 both set = monochrome
constexpr uint32_t kBdaShiftFlags = 0x417;  // bit0 right Shift, 1 left Shift, 2 Ctrl, 3 Alt
constexpr uint32_t kBdaKbdHead = 0x41A;     // word: offset (from 0040:0000) of next key
constexpr uint32_t kBdaKbdTail = 0x41C;     // word: offset of next free slot
constexpr uint32_t kBdaKbdBuffer = 0x41E;   // 16 words of (scan << 8 | ascii)
constexpr uint32_t kBdaKbdBufferEnd = 0x43E;
constexpr uint32_t kBdaVideoMode = 0x449;    // byte: 3 colour text, 7 monochrome text
constexpr uint32_t kBdaColumns = 0x44A;      // word: 80
constexpr uint32_t kBdaPageSize = 0x44C;     // word: bytes of one page
constexpr uint32_t kBdaCursorPos = 0x450;    // 8 words (page 0 first): row << 8 | column
constexpr uint32_t kBdaCursorShape = 0x460;  // word: start line << 8 | end line
constexpr uint32_t kBdaActivePage = 0x462;   // byte
constexpr uint32_t kBdaRowsMinus1 = 0x484;   // byte: rows - 1
constexpr uint32_t kBdaCharHeight = 0x485;   // word: scan lines per character (16 or 8)

constexpr uint32_t kVectorMouse = 0x33 * 4;  // interrupt 33h vector (offset, segment)

constexpr uint16_t kColourVideoSegment = 0xB800;
constexpr uint16_t kMonoVideoSegment = 0xB000;
constexpr int kColumns = 80;
constexpr int kMaxRows = 50;
// The terminal mode (terminal_mode.h) may be wider and taller: the BIOS counts columns and
// rows in bytes, and video memory reaches up to the BIOS segment (F000:0000).
constexpr int kMaxTerminalColumns = 255;
constexpr int kMaxTerminalRows = 255;

// The launcher's data segment; its CommandBuffer lies at kCommandBufferOffset in it.
constexpr uint16_t kLauncherSegment = 0x1000;
constexpr uint16_t kCommandBufferOffset = 82;

// --- Platform area -----------------------------------------------------------------------
// State of the platform's own "drivers", at a fixed place below the launcher's data.

constexpr uint32_t kPlatformArea = 0x600;
constexpr int kDrives = 26;
constexpr int kCurDirBytes = 256;  // per drive: length byte + text ("\DIR\SUB", no drive)

struct MouseDriver {
  std::atomic<int32_t> x, y;      // pixel position (text cell * 8)
  std::atomic<uint32_t> buttons;  // bit0 left, bit1 right, bit2 middle
  std::atomic<int32_t> shown;     // cursor counter: shown when 0 (starts at -1)
  std::atomic<int32_t> minX, maxX, minY, maxY;
  std::atomic<uint32_t> present;  // the platform setting: a mouse is reported
};

struct PlatformArea {
  uint32_t magic;
  std::atomic<uint32_t> changeCounter;  // bumped by every write the host must show (futex word)
  std::atomic<uint32_t> keySequence;    // bumped on key or mouse arrival (futex word)
  std::atomic<int32_t> keyboardOwner;   // pid of the system program holding the keyboard, 0 none
  std::atomic<uint32_t> syncRequest;    // ordering handshake with the host (see session.h)
  std::atomic<uint32_t> syncDone;
  std::atomic<uint32_t> adapterRows;  // 43 or 50: rows of the 8x8-font mode
  std::atomic<uint32_t> modeNumber;   // console library mode: 3, 7, 0x103 (bit 8 = 8x8 font)
  MouseDriver mouse;
  std::atomic<uint32_t> currentDrive;  // 0 = A:
  uint8_t curDir[kDrives][kCurDirBytes];
  // The real terminal's size, as the host last saw it (0 without a host).
  std::atomic<uint32_t> terminalColumns, terminalRows;
  // While programs on the pty have the terminal mode: the system programs' mode to go back
  // to (terminal_mode.h). terminalMode is 0 outside it.
  std::atomic<uint32_t> terminalMode;
  uint32_t savedModeNumber, savedRows, savedCharHeight;
  uint8_t savedVideoMode;
  // The console host reading the pty, 0 without one: the start-up handshake waits for its
  // answer as long as it lives, however slowly a loaded machine lets it catch up.
  std::atomic<int32_t> hostPid;
};

PlatformArea& Platform();

// --- Change and key-arrival signals -------------------------------------------------------

// Tell the host that video memory or the cursor changed (cheap; call after drawing).
void NotifyChanged();
// Host side: wait until the change counter differs from `seen` or timeoutMs passes (a
// negative timeoutMs waits for the change alone).
uint32_t WaitChange(uint32_t seen, int timeoutMs);
// Tell programs waiting in the idle call that a key, shift or mouse change arrived.
void NotifyKey();

// --- The idle call ---------------------------------------------------------------------------

// A deadline, in pc::Millis() time, that never comes.
constexpr uint64_t kNoDeadline = ~uint64_t{0};

// The DOS idle call (interrupt 28h). It sleeps until something new arrives (a key, a shift
// flag or mouse change, or the program took a key since the last call), until `deadline`
// (pc::Millis() time), or until the clock reaches its next second, which a clock on the
// screen must show. So a polling loop costs no CPU and wakes about once a second, whatever
// waits in the keyboard buffer: a loop that never takes the waiting key sleeps too.
void Idle(uint64_t deadline = kNoDeadline);

// The next idle call of this process returns by `deadline` at the latest: for a loop that
// idles through KeyPressed and has a time of its own (an auto-repeat, an animation step).
void WakeBy(uint64_t deadline);

// While one lives, every idle call of this process sleeps at most `ms` (an animation that
// polls the keyboard between its steps).
class IdleLimit {
 public:
  explicit IdleLimit(int ms);
  ~IdleLimit();
  IdleLimit(const IdleLimit&) = delete;
  IdleLimit& operator=(const IdleLimit&) = delete;

 private:
  int previous_;
};

}  // namespace pc
