/*
 * Keeps the typed line and its cursor as globals that the main loop also reads and writes. Edits
 * index the text at LinePos - 1, so LinePos must stay within 1 to length + 1. Changes to the text
 * by key redraw the row, while cursor moves only set LinePos, which the end of the turn turns into
 * a screen position.
 */
#include "shell/command_line.h"

#include <string_view>
#include <utility>

#include "console/console.h"
#include "panels/panel.h"
#include "shell/idle_counter.h"

namespace krilmain {

std::string CommandLine;
int LinePos = 1;

namespace {

std::string SavedLine;
int SavedLinePos = 1;
bool RestoreLine = false;

int LineLength() {
  return static_cast<int>(CommandLine.size());
}
// Leaves LinePos where it was; the caller advances it by the length inserted.
void InsertText(std::string_view text) {
  if (LinePos == 1 && !CommandLine.empty())
    CommandLine.insert(0, text);
  else if (LinePos > static_cast<int>(CommandLine.size()))
    CommandLine += text;
  else
    CommandLine.insert(LinePos - 1, text);
}

}  // namespace

void ResetCommandLine() {
  CommandLine.clear();
  LinePos = 1;
}

void ResetCommandLineState() {
  ResetCommandLine();
  SavedLine.clear();
  SavedLinePos = 1;
  RestoreLine = false;
}

void DrawCommandLine() {
  MouseHide();
  SetColours(kBlack, kLightGrey);
  GotoXY(1, ScreenRows);
  Write(">");
  Write(CommandLine);
  ClrEol();
  MouseShow();
  ResetIdle();
}

// Ctrl-Enter: the name under the cursor and a space, or for ".." the panel's directory
// without its backslash, into the command line.
void InsertCursorName() {
  const PanelEntry* entry = CursorEntry();
  if (entry == nullptr) return;
  if (!IsParentEntry(*entry)) {
    std::string_view name = EntryName(*entry);
    // Counts the added space: 65 typed characters and a 12-character name make 78, the most the
    // line takes.
    if (CommandLine.size() + 1 + name.size() >= 79) return;
    InsertText(std::string(name) + " ");
    LinePos += static_cast<int>(name.size()) + 1;
  } else {
    const std::string& dir = ActivePanelRef().path;
    // One looser than above because the last character is dropped: "C:\DOS\" adds 6, so the result
    // still ends at 78.
    if (dir.size() + CommandLine.size() >= 80) return;
    InsertText(std::string_view(dir).substr(0, dir.size() - 1));
    LinePos += static_cast<int>(dir.size()) - 1;
  }
  DrawCommandLine();
}

// Enter opens a directory only while the line is empty, hence the clearing.
void SetLineAside() {
  SavedLine = CommandLine;
  SavedLinePos = LinePos;
  CommandLine.clear();
  RestoreLine = true;
}

void ForgetLineAside() {
  RestoreLine = false;
}

// The flag stays set here; LoopTurn drops it at the start of the next turn, so later typing is not
// overwritten.
void TakeBackLineAside() {
  if (!RestoreLine) return;
  CommandLine = SavedLine;
  LinePos = SavedLinePos;
}

void EraseBeforeLineCursor() {
  if (LinePos > 1) {
    // The character before the cursor has index LinePos - 2: in "DIR" with LinePos 4, index 2, the
    // "R", goes.
    CommandLine.erase(LinePos - 2, 1);
    --LinePos;
    DrawCommandLine();
  }
}
void EraseAtLineCursor() {
  if (LineLength() > 0 && LinePos <= LineLength()) {
    CommandLine.erase(LinePos - 1, 1);
    DrawCommandLine();
  }
}
void ClearCommandLine() {
  ResetCommandLine();
  DrawCommandLine();
}
void LineCursorLeft() {
  if (LinePos > 1) --LinePos;
}
void LineCursorRight() {
  // Stops one past the last character, where typing appends.
  if (LinePos <= LineLength()) ++LinePos;
}
void LineCursorHome() {
  LinePos = 1;
}
void LineCursorEnd() {
  LinePos = LineLength() + 1;
}
void ShowRecalled(std::string line) {
  CommandLine = std::move(line);
  LinePos = LineLength() + 1;
  DrawCommandLine();
}
void TypeCharacter(uint8_t key) {
  if (key >= 0x20 && key <= 0xFE && LineLength() < static_cast<int>(kCommandLineMax)) {
    CommandLine.insert(CommandLine.begin() + (LinePos - 1), static_cast<char>(key));
    ++LinePos;
    DrawCommandLine();
  }
}

}  // namespace krilmain
