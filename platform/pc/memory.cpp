/*
 * Holds the process's pointer to the PC memory and sets up its contents. CreateShared makes an
 * anonymous shared file, maps and fills it, and puts the descriptor number in the environment,
 * where AttachInherited in a child process finds it. SetMemory installs a caller's buffer instead.
 * Two counters in the platform area announce screen changes and input, and double as the futex
 * words that sleepers wait on.
 */
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/pc/internal.h"

namespace pc {
namespace detail {
const HeadlessHooks* g_headless = nullptr;
}

namespace {

constexpr uint32_t kMagic = 0x4B52494C;  // "KRIL"

uint8_t* g_memory = nullptr;
int g_fd = -1;

static_assert(kPlatformArea + sizeof(PlatformArea) < Linear(kLauncherSegment, 0),
              "the platform area must stay below the launcher's data");
static_assert(sizeof(std::atomic<uint32_t>) == 4 && std::atomic<uint32_t>::is_always_lock_free,
              "futex words must be plain 32-bit atomics");

bool MapFd(int fd) {
  struct stat st;
  // Touching mapped pages beyond the end of a file raises SIGBUS, so a file that is too small is
  // refused. The globals change only on success.
  if (fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(kMemorySize)) return false;
  void* base = mmap(nullptr, kMemorySize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (base == MAP_FAILED) return false;
  g_memory = static_cast<uint8_t*>(base);
  g_fd = fd;
  return true;
}

}  // namespace

namespace detail {
// The caller keeps ownership of the buffer. It has no descriptor, hence -1.
void SetMemory(uint8_t* base) {
  g_memory = base;
  g_fd = -1;
}
}  // namespace detail

uint8_t* Memory() {
  return g_memory;
}
int SharedFd() {
  return g_fd;
}
// Memory must already be set, as the pointer is not checked here.
PlatformArea& Platform() {
  return *reinterpret_cast<PlatformArea*>(g_memory + kPlatformArea);
}

bool CreateShared(bool monochrome, int adapterRows) {
  // No close-on-exec: every process of the run inherits the descriptor.
  int fd = static_cast<int>(syscall(SYS_memfd_create, "kril-pc", 0));
  if (fd < 0) return false;
  if (ftruncate(fd, kMemorySize) != 0 || !MapFd(fd)) {
    close(fd);
    return false;
  }
  InitMachine(monochrome, adapterRows);
  setenv(kMemoryFdVariable, std::to_string(fd).c_str(), 1);
  return true;
}

bool AttachInherited() {
  if (g_memory) return true;
  const char* text = getenv(kMemoryFdVariable);
  if (!text || !*text) return false;
  char* end = nullptr;
  long fd = strtol(text, &end, 10);
  // The whole string must be a number in descriptor range; "12x" stops at the x and is refused.
  if (*end != '\0' || fd < 0 || fd > INT_MAX) return false;
  if (!MapFd(static_cast<int>(fd))) return false;
  return Platform().magic == kMagic;
}

void InitMachine(bool monochrome, int adapterRows) {
  std::memset(g_memory, 0, kMemorySize);
  using detail::Write16;
  Write16(kBdaEquipment, monochrome ? 0x0031 : 0x0021);  // bits 4-5: 11 mono, 10 colour 80
  // Equal head and tail mean an empty keyboard buffer. Offsets 1Eh to 3Eh give 32 bytes, or 16
  // two-byte slots.
  Write16(kBdaKbdHead, 0x1E);
  Write16(kBdaKbdTail, 0x1E);
  Write16(0x480, 0x1E);  // keyboard buffer start and end offsets
  Write16(0x482, 0x3E);
  g_memory[kBdaVideoMode] = monochrome ? 7 : 3;
  Write16(kBdaColumns, kColumns);
  Write16(kBdaPageSize, 4096);
  Write16(kBdaCursorShape, 0x0607);
  g_memory[kBdaRowsMinus1] = 24;
  Write16(kBdaCharHeight, 16);

  // Constructed in place after the memset, which would otherwise wipe the fields and their
  // atomics.
  PlatformArea* area = new (g_memory + kPlatformArea) PlatformArea{};
  area->magic = kMagic;
  // Any request other than 43 becomes 50.
  area->adapterRows = adapterRows == 43 ? 43 : 50;
  area->modeNumber = monochrome ? 7 : 3;
  area->currentDrive = 2;  // C:
  area->mouse.present = 1;
  area->mouse.shown = -1;
  area->mouse.maxX = 639;
  area->mouse.maxY = 199;
  area->mouse.x = 320;
  area->mouse.y = 96;

  // The mouse driver's interrupt vector points at a handler in the BIOS segment; a null
  // vector means no driver (see mouse::VectorPresent).
  Write16(kVectorMouse, 0xE000);
  Write16(kVectorMouse + 2, 0xF000);
  g_memory[Linear(0xF000, 0xE000)] = 0xEA;

  // Blank 80 x 50 screens in both video segments.
  for (uint32_t seg : {Linear(kColourVideoSegment, 0), Linear(kMonoVideoSegment, 0)}) {
    // 0720h is a space (20h) with attribute 07h, light grey on black.
    for (int i = 0; i < kColumns * kMaxRows; ++i) Write16(seg + 2 * i, 0x0720);
  }
}

void NotifyChanged() {
  if (!g_memory) return;
  // The count goes up before the wake. A waiter about to sleep on the old value is then turned
  // back by the futex's own comparison, so the change is not missed.
  Platform().changeCounter.fetch_add(1, std::memory_order_release);
  detail::FutexWake(Platform().changeCounter);
}

// Returns the current count, which still equals seen after a time-out or an early wake-up, so
// callers must compare the two.
uint32_t WaitChange(uint32_t seen, int timeoutMs) {
  auto& word = Platform().changeCounter;
  uint32_t now = word.load(std::memory_order_acquire);
  if (now != seen) return now;
  detail::FutexWait(word, seen, timeoutMs);
  return word.load(std::memory_order_acquire);
}

void NotifyKey() {
  if (!g_memory) return;
  Platform().keySequence.fetch_add(1, std::memory_order_release);
  detail::FutexWake(Platform().keySequence);
}

}  // namespace pc
