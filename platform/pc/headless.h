// The headless PC for tests: the same PC memory in-process, a scripted keyboard and mouse
// on a timeline, a fake clock. A program's real loop runs until its script is used up;
// then the next wait for input throws ScriptEnded, which the test catches.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pc::headless {

struct ScriptEnded {};

struct Options {
  int rows = 25;  // 25 in mode 3; the adapter gives adapterRows in 8x8 mode
  int adapterRows = 50;
  bool monochrome = false;
  bool mouse = true;
  // Fake local time at start.
  int year = 2026, month = 12, day = 23, hour = 9, minute = 5, second = 7;
};

// Fresh memory, BIOS data area, empty script, fake clock. Call before each test run.
void Start(const Options& options = {});
void Stop();

// Script: events are consumed in order as the program polls the keyboard or mouse.
void Key(uint8_t ascii, uint8_t scan);         // one BIOS key
void Text(const std::string& text);            // printable characters as keys
void Shift(uint8_t flags);                     // the shift-state byte from now on
void Mouse(int column, int row, int buttons);  // 1-based text cell, buttons bit0 left
void Wait(int ms);                             // let fake time pass with no input
// Runs `action` at the program's next idle call, as if another program acted between its
// turns (changes a directory behind the program's back, for example).
void Call(std::function<void()> action);
// Let the program run until idle `n` more times before the script ends (default 1).
void Drain(int idleCalls = 1);

// Screen read-back (1-based column and row, as the file manager counts).
uint8_t Char(int column, int row);
uint8_t Attr(int column, int row);
std::string RowText(int row);  // the 80 characters of a row
std::string RowText(int row, int column, int width);
std::vector<std::string> Screen();   // every row
void Cursor(int& column, int& row);  // 1-based
bool CursorHidden();

uint64_t FakeMillis();
void AdvanceClock(int ms);

}  // namespace pc::headless
