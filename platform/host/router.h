// The host's routing policy as a pure object: decoded input events and the time go in;
// BIOS keys, shift flags, mouse driver reports and events for the pty come out through a
// RouteSink. While a system program holds the keyboard, keys go to the BIOS buffer (with a
// queue of their own when its 16 slots are full), modifier keys and the legacy stand-ins
// (F12 for a tap of Alt, Shift held after Shift-Tab) to the shift flags and the mouse to
// the driver; otherwise everything goes to the pty.
//
// Nothing here reads a clock, a terminal or the PC memory, so the policy is tested with a
// fake clock and a recording sink.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>

#include "platform/host/input_event.h"

namespace host {

// The key that stands in for a tap of Alt alone where the terminal cannot report key
// releases (legacy protocol): F12, which the system's programs leave unused.
constexpr uint32_t kAltTapStandIn = kF12;

class RouteSink {
 public:
  virtual ~RouteSink() = default;
  virtual bool PushKey(uint16_t word) = 0;  // false when the BIOS buffer is full
  virtual void SetShiftFlags(uint8_t flags) = 0;
  virtual void ReportMouse(int x, int y, int buttons) = 0;  // pixels, driver button bits
  // For the program on the pty (libvterm encodes them in the modes it asked for).
  virtual void PtyKey(const InputEvent& e) = 0;
  virtual void PtyMouse(const InputEvent& e) = 0;
  virtual void PtyPaste(bool begin) = 0;
  virtual bool PtyWantsMouse() const = 0;
  virtual bool PtyAltScreen() const = 0;
};

class Router {
 public:
  using Time = std::chrono::steady_clock::time_point;

  // Legacy terminals send no releases: a modifier seen with a key counts as held this long
  // (or until the next key), so a program that reads the shift flags with the key sees it.
  static constexpr std::chrono::milliseconds kLegacyHold{300};
  // The stand-in key's tap of Alt: down this long, then up, so a polling program sees both.
  static constexpr std::chrono::milliseconds kAltPulse{120};
  // The driver has no press counters, so a program sees a click only by polling the
  // buttons while they are down. A terminal may send a press and its release together (a
  // touchpad tap): each change of the buttons stays visible this long before the next one.
  static constexpr std::chrono::milliseconds kMouseHold{40};
  static constexpr std::chrono::milliseconds kMouseStep{10};
  // Keys the full BIOS buffer could not take are offered again this often.
  static constexpr std::chrono::milliseconds kRetry{5};

  // reportsReleases: the kitty protocol, with modifier presses and releases.
  Router(RouteSink& sink, bool reportsReleases) : sink_(sink), reportsReleases_(reportsReleases) {}

  // One decoded event. owner: a live system program holds the keyboard.
  void Event(const InputEvent& e, bool owner, Time now);
  // Time passed: held flags, the tap of Alt, queued keys and mouse reports move on.
  void Tick(Time now);
  // When Tick is due next; nothing when only a new event can change anything.
  std::optional<Time> NextDeadline(Time now) const;

 private:
  struct MouseReport {
    int x, y, buttons;
  };

  void HandleKey(const InputEvent& e, bool owner, Time now);
  void HandleMouse(const InputEvent& e, bool owner, Time now);
  void ReconcileFlags(const InputEvent& e);
  void UpdateFlags();
  void PushBios(uint16_t key);
  void FlushKeys();
  void FlushMouse(Time now);

  RouteSink& sink_;
  bool reportsReleases_;
  std::deque<uint16_t> keyQueue_;  // keys the full 16-slot BIOS buffer could not take yet
  uint8_t exactFlags_ = 0;         // from modifier presses and releases (kitty)
  uint8_t lockFlags_ = 0;
  uint8_t heldFlags_ = 0;  // legacy: modifiers of the last key
  std::optional<Time> heldUntil_;
  std::optional<Time> altPulseUntil_;
  uint8_t shownFlags_ = 0;
  uint32_t mouseButtons_ = 0;
  std::deque<MouseReport> mouseQueue_;  // reports waiting for the last button change's hold
  std::optional<Time> mouseHoldUntil_;
  int reportedButtons_ = 0;
};

}  // namespace host
