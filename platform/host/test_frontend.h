// The test front end: the console host driven without a real terminal. It starts a program
// on the host's pty over a fresh PC, takes keys, modifier presses and releases and mouse
// events from the test, and lets the test read the screen cells, the cursor and the BIOS
// fields. Everything between goes through the same host code as a user's terminal:
// routing to the BIOS buffer or the pty, the BIOS key codes, libvterm, the renderer.
//
//   host::TestTerminal term({.program = KRIL_HOME_DIR "/kril", .directory = dir});
//   ASSERT_TRUE(term.WaitForText("Ready"));
//   term.SendKey(host::kF1 + 2);                  // F3
//   term.SendKey('x', host::kModAlt);             // Alt-X
//   term.Press(host::kLeftAlt); term.Release(host::kLeftAlt);  // a tap of Alt alone
//   term.SendText("dir\r");
//   EXPECT_EQ(term.WaitExit(), 0);
//
// Input is routed as for a user: while a system program holds the keyboard (between its
// BeginConsoleProgram and its end) keys go to the BIOS buffer, otherwise to the pty, where
// the launcher or the command interpreter may read them. So wait for the screen (or for
// WaitForSystemProgram) before typing at a program that is still starting.
//
// The PC memory is per process: one TestTerminal at a time, and not together with the
// headless PC (platform/pc/headless.h) in the same test. Rows and columns are 1-based.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/input_event.h"

namespace host {

struct TestOptions {
  std::string program;                   // full path of the program to run
  std::vector<std::string> args;         // its arguments (argv[1] on)
  std::vector<std::string> environment;  // "NAME=VALUE" sets, "NAME" removes
  std::string directory;                 // working directory; empty keeps the test's
  int columns = 80, rows = 25;           // size of the pretend terminal
  // true: a terminal with the kitty protocol (modifier presses and releases arrive);
  // false: a legacy terminal (no releases; the host's stand-ins apply).
  bool reportsReleases = true;
  bool monochrome = false;
  bool mouse = true;  // false: no mouse driver (the platform's mouse setting off)
};

class TestTerminal {
 public:
  explicit TestTerminal(TestOptions options);
  ~TestTerminal();  // hangs up the program if it still runs
  TestTerminal(const TestTerminal&) = delete;
  TestTerminal& operator=(const TestTerminal&) = delete;

  // --- Input (each returns at once; the host applies it in order) ---
  // A key press: a code point ('a', 'A', 0xE9) or a Key (kF1, kEnter, kKpAdd, ...) with
  // kModShift / kModCtrl / kModAlt. Modifier keys themselves go through Press/Release.
  void SendKey(uint32_t key, uint8_t mods = 0);
  // Typed text: printable UTF-8 characters, '\r' or '\n' as Enter, '\t' as Tab, '\x1b' Esc.
  void SendText(std::string_view utf8);
  void Press(uint32_t modifierKey);  // kLeftShift, kRightShift, kLeftCtrl, kLeftAlt, ...
  void Release(uint32_t modifierKey);
  // The mouse at a cell with these buttons down (bit 0 left, 1 right, 2 middle): a move,
  // press or release as the change from the last call says.
  void SendMouse(int column, int row, int buttons);
  void SendWheel(int column, int row, bool up);
  // The pretend terminal takes a new size, as a user resizing the window.
  void Resize(int columns, int rows);
  // Raw terminal bytes, decoded as if the terminal had sent them.
  void SendBytes(std::string_view bytes);
  void Send(const InputEvent& e);

  // --- Screen and BIOS state, read from the PC memory ---
  std::vector<std::string> Screen() const;  // every row, 80 CP437 characters each
  std::string Row(int row) const;
  std::string Text(int column, int row, int width) const;
  uint8_t Char(int column, int row) const;
  uint8_t Attr(int column, int row) const;
  int Rows() const;
  int Columns() const;  // 80, or the terminal's while a program on the pty has its mode
  void Cursor(int& column, int& row) const;
  bool CursorVisible() const;
  uint8_t ShiftFlags() const;
  int KeysWaiting() const;  // keys in the BIOS buffer not yet read by the program
  void MouseState(int& column, int& row, int& buttons) const;
  bool SystemProgramActive() const;  // a live program holds the keyboard
  // All bytes the host rendered so far (its "terminal output").
  std::string Rendered() const;
  uint64_t Frames() const;

  // --- Waiting (each false or -1 on time-out) ---
  bool WaitForText(std::string_view text, int timeoutMs = 5000) const;
  bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) const;
  bool WaitForSystemProgram(int timeoutMs = 5000) const;
  // Waits until the program's screen has been quiet for quietMs (output settled).
  void WaitIdle(int quietMs = 100, int timeoutMs = 5000) const;
  int WaitExit(int timeoutMs = 10000);  // the program's exit code
  bool Running() const;
  int ProgramPid() const;  // the process started on the pty

 private:
  uint16_t Cell(int column, int row) const;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace host
