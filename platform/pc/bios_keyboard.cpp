/*
 * Carries keys and shift flags from a producer to a program through the BIOS data area without a
 * lock. PushKey writes the key word and then publishes it by moving the tail; KeyWaiting sees the
 * tail move and ReadKey frees the slot by moving the head. This holds for one producer and one
 * consumer only.
 */
#include <atomic>

#include "platform/pc/bios.h"
#include "platform/pc/internal.h"

namespace bios {

namespace {

// Head and tail are offsets from 0040:0000 into the 16-word ring at 0040:001E; the host
// (producer) moves the tail, the program (consumer) the head, each with one atomic store.
std::atomic_ref<uint16_t> Index(uint32_t linear) {
  return std::atomic_ref<uint16_t>(*reinterpret_cast<uint16_t*>(pc::Memory() + linear));
}

constexpr uint16_t kFirst = 0x1E, kEnd = 0x3E;

uint16_t Next(uint16_t offset) {
  // The slot after 3Ch is 1Eh again.
  return offset + 2 >= kEnd ? kFirst : offset + 2;
}

void Poll(pc::detail::Poll where) {
  if (pc::detail::g_headless) pc::detail::g_headless->poll(where);
}

}  // namespace

bool KeyWaiting(uint16_t* key) {
  Poll(pc::detail::Poll::kKeyboard);
  uint16_t head = Index(pc::kBdaKbdHead).load(std::memory_order_acquire);
  uint16_t tail = Index(pc::kBdaKbdTail).load(std::memory_order_acquire);
  if (head == tail) return false;
  if (key) *key = pc::detail::Read16(0x400 + head);
  return true;
}

uint16_t ReadKey() {
  uint16_t key = 0;
  while (!KeyWaiting(&key)) pc::Idle();
  auto head = Index(pc::kBdaKbdHead);
  // The key is copied out before this store, which lets the producer reuse the slot.
  head.store(Next(head.load(std::memory_order_relaxed)), std::memory_order_release);
  return key;
}

uint8_t ShiftFlags() {
  Poll(pc::detail::Poll::kShift);
  return std::atomic_ref<uint8_t>(pc::Memory()[pc::kBdaShiftFlags]).load();
}

bool PushKey(uint16_t key) {
  auto tail = Index(pc::kBdaKbdTail);
  uint16_t t = tail.load(std::memory_order_relaxed);
  uint16_t next = Next(t);
  // One slot stays empty, since head == tail means an empty buffer: the 16 words hold at most 15
  // keys.
  if (next == Index(pc::kBdaKbdHead).load(std::memory_order_acquire)) return false;
  pc::detail::Write16(0x400 + t, key);
  tail.store(next, std::memory_order_release);
  pc::NotifyKey();
  return true;
}

void SetShiftFlags(uint8_t flags) {
  std::atomic_ref<uint8_t>(pc::Memory()[pc::kBdaShiftFlags]).store(flags);
  pc::NotifyKey();
}

}  // namespace bios
