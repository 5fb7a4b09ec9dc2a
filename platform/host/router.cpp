#include "platform/host/router.h"

#include <algorithm>

#include "platform/host/bios_keys.h"

namespace host {

void Router::UpdateFlags() {
  uint8_t flags = exactFlags_ | heldFlags_ | lockFlags_;
  if (altPulseUntil_) flags |= kFlagAlt;
  if (flags != shownFlags_) {
    shownFlags_ = flags;
    sink_.SetShiftFlags(flags);
  }
}

void Router::Tick(Time now) {
  if (heldUntil_ && now >= *heldUntil_) {
    heldUntil_.reset();
    heldFlags_ = 0;
  }
  if (altPulseUntil_ && now >= *altPulseUntil_) altPulseUntil_.reset();
  // The flags first: a key held back by the tap of Alt follows the release of Alt.
  UpdateFlags();
  FlushKeys();
  FlushMouse(now);
}

std::optional<Router::Time> Router::NextDeadline(Time now) const {
  std::optional<Time> next;
  auto consider = [&next](Time t) {
    if (!next || t < *next) next = t;
  };
  if (heldUntil_ && *heldUntil_ != Time::max()) consider(*heldUntil_);
  if (altPulseUntil_) consider(*altPulseUntil_);
  if (!keyQueue_.empty()) consider(now + kRetry);
  if (!mouseQueue_.empty() && mouseHoldUntil_) consider(*mouseHoldUntil_);
  return next;
}

// The exact flags follow the modifier keys; a key's own modifier field corrects them when
// a release went missing (the terminal lost focus while the key was down).
void Router::ReconcileFlags(const InputEvent& e) {
  auto fix = [&](uint8_t mod, uint8_t bits, uint8_t preferred) {
    if (!(e.mods & mod))
      exactFlags_ &= static_cast<uint8_t>(~bits);
    else if (!(exactFlags_ & bits))
      exactFlags_ |= preferred;
  };
  fix(kModShift, kFlagLeftShift | kFlagRightShift, kFlagLeftShift);
  fix(kModCtrl, kFlagCtrl, kFlagCtrl);
  fix(kModAlt, kFlagAlt, kFlagAlt);
}

void Router::PushBios(uint16_t key) {
  keyQueue_.push_back(key);
  FlushKeys();
}

void Router::FlushKeys() {
  // Keys typed during the stand-in's tap of Alt wait until the tap is over, as they would
  // follow the release on a real keyboard.
  if (altPulseUntil_) return;
  while (!keyQueue_.empty() && sink_.PushKey(keyQueue_.front())) keyQueue_.pop_front();
}

void Router::FlushMouse(Time now) {
  while (!mouseQueue_.empty()) {
    if (mouseHoldUntil_ && now < *mouseHoldUntil_) return;
    mouseHoldUntil_.reset();
    MouseReport r = mouseQueue_.front();
    mouseQueue_.pop_front();
    sink_.ReportMouse(r.x, r.y, r.buttons);
    if (r.buttons != reportedButtons_) {
      reportedButtons_ = r.buttons;
      mouseHoldUntil_ = now + kMouseHold;
    } else if (!mouseQueue_.empty()) {
      mouseHoldUntil_ = now + kMouseStep;  // a drag held back is replayed cell by cell
    }
  }
}

void Router::HandleKey(const InputEvent& e, bool owner, Time now) {
  uint8_t modifierBit = ShiftFlagOf(e.key);
  if (e.key == kOtherModifier) return;
  if (reportsReleases_) {
    lockFlags_ =
        static_cast<uint8_t>((e.capsLock ? kFlagCapsLock : 0) | (e.numLock ? kFlagNumLock : 0));
    if (modifierBit) {
      if (e.action == InputEvent::kRelease)
        exactFlags_ &= static_cast<uint8_t>(~modifierBit);
      else
        exactFlags_ |= modifierBit;
      UpdateFlags();
      return;
    }
    if (e.action == InputEvent::kRelease) return;
    ReconcileFlags(e);
  } else {
    if (modifierBit || e.action == InputEvent::kRelease) return;
    if (e.key == kAltTapStandIn && e.mods == 0 && owner) {
      heldFlags_ = 0;
      heldUntil_.reset();
      altPulseUntil_ = now + kAltPulse;
      UpdateFlags();
      return;
    }
    // Alt is left out: a held Alt bit after Alt-F1 would read as a tap of Alt alone.
    heldFlags_ = static_cast<uint8_t>((e.mods & kModShift ? kFlagLeftShift : 0) |
                                      (e.mods & kModCtrl ? kFlagCtrl : 0));
    // Shift-Tab shows the user's screen while Shift is held: hold it until the next key.
    bool untilNext = e.key == kTab && e.mods == kModShift;
    if (heldFlags_ == 0)
      heldUntil_.reset();
    else
      heldUntil_ = untilNext ? Time::max() : now + kLegacyHold;
  }
  UpdateFlags();
  if (owner) {
    if (auto key = BiosKey(e)) PushBios(*key);
  } else {
    sink_.PtyKey(e);
  }
}

void Router::HandleMouse(const InputEvent& e, bool owner, Time now) {
  bool wheel = e.button == 64 || e.button == 65;
  if (owner) {
    if (wheel) {
      if (e.action == InputEvent::kPress)
        PushBios(e.button == 64 ? pc::keys::kUp : pc::keys::kDown);
      return;
    }
    // SGR buttons 0 left, 1 middle, 2 right; the driver's bits are 0 left, 1 right, 2 middle.
    uint32_t bit = e.button == 0 ? 1 : e.button == 1 ? 4 : e.button == 2 ? 2 : 0;
    if (e.motion) {
      if (e.button == 3)
        mouseButtons_ = 0;
      else
        mouseButtons_ |= bit;
    } else if (e.action == InputEvent::kRelease) {
      mouseButtons_ &= ~bit;
    } else {
      mouseButtons_ |= bit;
    }
    mouseQueue_.push_back({e.column * 8, e.row * 8, static_cast<int>(mouseButtons_)});
    FlushMouse(now);
    return;
  }
  if (sink_.PtyWantsMouse()) {
    sink_.PtyMouse(e);
  } else if (wheel && e.action == InputEvent::kPress && sink_.PtyAltScreen()) {
    sink_.PtyKey(InputEvent::KeyPress(e.button == 64 ? kUp : kDown));
  }
}

void Router::Event(const InputEvent& e, bool owner, Time now) {
  if (!owner) {  // type-ahead for a program that is gone
    keyQueue_.clear();
    if (!mouseQueue_.empty()) {  // the driver keeps the last state, not a held click
      MouseReport last = mouseQueue_.back();
      mouseQueue_.clear();
      sink_.ReportMouse(last.x, last.y, last.buttons);
      reportedButtons_ = last.buttons;
      mouseHoldUntil_.reset();
    }
  }
  switch (e.type) {
    case InputEvent::kKey:
      HandleKey(e, owner, now);
      break;
    case InputEvent::kMouse:
      HandleMouse(e, owner, now);
      break;
    case InputEvent::kPasteBegin:
    case InputEvent::kPasteEnd:
      if (!owner) sink_.PtyPaste(e.type == InputEvent::kPasteBegin);
      break;
    default:
      break;
  }
}

}  // namespace host
