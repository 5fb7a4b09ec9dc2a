// krildemo: a small tour of the emulated PC. It draws the code page 437 glyphs and the
// sixteen colours straight into video memory, shows every key as its BIOS (ASCII, scan)
// pair with the shift flags, follows the mouse through the DOS driver, and runs a host
// command on its terminal so that the command's output shows up on the emulated screen.
//
// Started from a shell it becomes its own console host first (and starts itself again as
// the program on the host's pty).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/console_host.h"
#include "platform/pc/bios.h"
#include "platform/pc/mouse.h"
#include "platform/pc/pc.h"
#include "platform/pc/session.h"

namespace {

constexpr uint8_t kTitle = 0x1F, kText = 0x07, kLabel = 0x0B, kValue = 0x0E, kHint = 0x70;

// The command F2 runs; KRILDEMO_COMMAND replaces it.
constexpr const char* kDefaultCommand =
    "printf '\\033[1;33mThe host command runs on the pty:\\033[0m\\n'; ls -l /; "
    "printf '\\033[32mgreen\\033[0m \\033[41;37mwhite on red\\033[0m \\033[7mreverse\\033[0m\\n'";

void Put(int column, int row, const std::string& text, uint8_t attr) {
  uint8_t* video = bios::VideoMemory();
  for (size_t i = 0; i < text.size() && column + static_cast<int>(i) < pc::kColumns; ++i) {
    int at = (row * pc::kColumns + column + static_cast<int>(i)) * 2;
    video[at] = static_cast<uint8_t>(text[i]);
    video[at + 1] = attr;
  }
}

void PutCell(int column, int row, uint8_t ch, uint8_t attr) {
  uint8_t* video = bios::VideoMemory();
  int at = (row * pc::kColumns + column) * 2;
  video[at] = ch;
  video[at + 1] = attr;
}

std::string Hex(unsigned v, int digits = 2) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*Xh", digits, v);
  return buf;
}

std::string Pad(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

struct State {
  uint16_t keys[6] = {};
  int keyCount = 0;
  int altTaps = 0;
  bool altDown = false, keyWhileAlt = false;
  int selected = -1;
  uint8_t shownFlags = 0xFF;
  int shownX = -1, shownY = -1, shownButtons = -1;
};

void DrawStatic() {
  bios::ScrollUp(0, kText, 0, 0, bios::Rows() - 1, pc::kColumns - 1);
  Put(0, 0, Pad(" KRIL platform demo   F2 runs a host command   F10 or Esc quits", 80), kTitle);
  Put(1, 2, "Code page 437", kLabel);
  for (int r = 0; r < 16; ++r) {
    Put(1, 3 + r, Hex(static_cast<unsigned>(r * 16), 2).substr(0, 2), kLabel);
    for (int c = 0; c < 16; ++c) PutCell(4 + 2 * c, 3 + r, static_cast<uint8_t>(r * 16 + c), kText);
  }
  Put(40, 2, "Attributes: background 0-7 by foreground 0-F", kLabel);
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < 16; ++fg) {
      uint8_t attr = static_cast<uint8_t>(bg << 4 | fg);
      PutCell(40 + 2 * fg, 3 + bg, static_cast<uint8_t>("0123456789ABCDEF"[fg]), attr);
      PutCell(41 + 2 * fg, 3 + bg, 0xFE, attr);
    }
  Put(40, 12, " blinking ", 0x8E);
  Put(51, 12, " blinking ", 0xCF);
  Put(62, 12, "\xC9\xCD\xCD\xCB\xCD\xCD\xBB \xDA\xC4\xC2\xC4\xBF \xB0\xB1\xB2\xDB", 0x1B);
  Put(40, 14, "Last keys (ASCII/scan):", kLabel);
  Put(40, 16, "Shift flags:", kLabel);
  Put(40, 17, "Mouse:", kLabel);
  Put(40, 18, "Taps of Alt alone:", kLabel);
  Put(0, 24,
      Pad(" Click a glyph; press keys with Shift, Ctrl, Alt; tap Alt alone (F12 stands in "
          "on terminals without key releases)",
          80),
      kHint);
  pc::NotifyChanged();
}

void DrawKeys(const State& s) {
  std::string line;
  for (int i = 0; i < s.keyCount; ++i) {
    uint16_t k = s.keys[i];
    line += Hex(k & 0xFF).substr(0, 2) + "/" + Hex(k >> 8).substr(0, 2) + " ";
  }
  Put(40, 15, Pad(line, 40), kValue);
}

void DrawSelection(const State& s) {
  if (s.selected < 0) return;
  Put(1, 20, Pad("Glyph " + Hex(static_cast<unsigned>(s.selected)) + " selected", 30), kValue);
}

bool UpdateLive(State& s) {
  bool changed = false;
  uint8_t flags = bios::ShiftFlags();
  if (flags != s.shownFlags) {
    s.shownFlags = flags;
    std::string text = Hex(flags) + " ";
    text += flags & 0x01 ? "RShift " : "       ";
    text += flags & 0x02 ? "LShift " : "       ";
    text += flags & 0x04 ? "Ctrl " : "     ";
    text += flags & 0x08 ? "Alt" : "   ";
    Put(53, 16, Pad(text, 27), kValue);
    changed = true;
  }
  // Tap of Alt alone: Alt went down and up with no key between.
  bool alt = flags & 0x08;
  if (alt && !s.altDown) s.keyWhileAlt = false;
  if (!alt && s.altDown && !s.keyWhileAlt) {
    ++s.altTaps;
    Put(59, 18, Pad(std::to_string(s.altTaps), 10), kValue);
    changed = true;
  }
  s.altDown = alt;
  int x, y, buttons;
  mouse::GetState(x, y, buttons);
  if (x != s.shownX || y != s.shownY || buttons != s.shownButtons) {
    s.shownX = x;
    s.shownY = y;
    s.shownButtons = buttons;
    std::string text = "column " + std::to_string(x / 8 + 1) + " row " + std::to_string(y / 8 + 1);
    text += buttons & 1 ? " L" : "  ";
    text += buttons & 2 ? " R" : "  ";
    text += buttons & 4 ? " M" : "  ";
    Put(47, 17, Pad(text, 33), kValue);
    // A left click on the glyph table selects that glyph.
    int col = x / 8, row = y / 8;
    if ((buttons & 1) && row >= 3 && row < 19 && col >= 4 && col < 36) {
      s.selected = (row - 3) * 16 + (col - 4) / 2;
      DrawSelection(s);
    }
    changed = true;
  }
  return changed;
}

// Gives the terminal back, runs the command on it and takes the screen again. The output
// lands in video memory through the host; the prompt below it proves the ordering.
void RunHostCommand() {
  mouse::Hide();
  pc::EndConsoleProgram();
  bios::ScrollUp(0, kText, 0, 0, bios::Rows() - 1, pc::kColumns - 1);
  bios::SetCursorPos(0, 0);
  pc::NotifyChanged();
  const char* command = std::getenv("KRILDEMO_COMMAND");
  if (!command || !*command) command = kDefaultCommand;
  pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  pc::BeginConsoleProgram();
  int row, column;
  bios::GetCursorPos(row, column);
  if (column != 0) ++row;
  if (row >= bios::Rows()) {
    bios::ScrollUp(1, kText, 0, 0, bios::Rows() - 1, pc::kColumns - 1);
    row = bios::Rows() - 1;
  }
  Put(0, row, Pad("-- the command ended; press a key --", 80), kHint);
  pc::NotifyChanged();
  bios::ReadKey();
  mouse::Show();
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv(pc::kMemoryFdVariable)) return host::RunConsoleHost(argc, argv);
  if (!pc::BeginConsoleProgram()) {
    std::fprintf(stderr, "krildemo: no PC to run on\n");
    return 1;
  }
  uint8_t startShape, endShape;
  bios::GetCursorShape(startShape, endShape);
  bios::SetCursorShape(0x20, 0);
  mouse::Reset();
  mouse::Show();
  State s;
  DrawStatic();
  while (true) {
    uint16_t key;
    if (bios::KeyWaiting(&key)) {
      key = bios::ReadKey();
      if (s.altDown) s.keyWhileAlt = true;
      if (s.keyCount == 6) {
        std::memmove(s.keys, s.keys + 1, sizeof s.keys - sizeof s.keys[0]);
        --s.keyCount;
      }
      s.keys[s.keyCount++] = key;
      uint8_t ascii = key & 0xFF, scan = key >> 8;
      if ((ascii == 0 && scan == 0x44) || ascii == 0x1B) break;
      if (ascii == 0 && scan == 0x3C) {
        RunHostCommand();
        DrawStatic();
        s.shownFlags = 0xFF;
        s.shownX = -1;
        DrawSelection(s);
      }
      DrawKeys(s);
      pc::NotifyChanged();
      continue;
    }
    if (UpdateLive(s)) pc::NotifyChanged();
    pc::Idle();
  }
  mouse::Hide();
  bios::ScrollUp(0, kText, 0, 0, bios::Rows() - 1, pc::kColumns - 1);
  bios::SetCursorPos(0, 0);
  bios::SetCursorShape(startShape, endShape);
  pc::EndConsoleProgram();
  std::printf("krildemo: goodbye\n");
  return 0;
}
