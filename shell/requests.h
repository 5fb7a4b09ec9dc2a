// The path of every request to the launcher: one command line stored into the launcher's
// CommandBuffer, then the pass ends through LeavePass and the launcher runs it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "state/config.h"

namespace krilmain {

constexpr size_t kRequestMax = 255;

// Takes the CommandBuffer address from the decimal segment and offset of the command
// line. Refuses text that is not a plain decimal number below 65536 and an address whose
// 256 bytes do not lie inside the PC memory.
bool SetCommandBufferAddress(std::string_view segment, std::string_view offset);
// The request now in the CommandBuffer.
std::string RequestText();
// Copies the text, cut to 255 characters, into the CommandBuffer.
void StoreRequest(std::string_view text);

// Store and leave, with neither echo nor history.
[[noreturn]] void RunDirect(std::string_view request);
// A line the user sees as a command: stored, added to the history, echoed after ">" on
// the user's screen, then the pass ends.
[[noreturn]] void RunCommandLine(std::string_view line);

// The full DOS name of the entry under the active panel's cursor.
std::string CursorFullName();

void ViewDocumentation();  // F1: KRIL.DOC
void ViewNews();           // Shift-F1: KRIL.NEW
void ViewCursorFile();     // F3
void EditCursorFile();     // F4
void EditNewFile();        // Shift-F4
// Alt-F3, Shift-F3, Alt-F4: the configured program followed by the file's full name.
void RunProgramOnCursor(const LString<80>& program);
void CopyWithLcopy();  // Shift-F5
// F2 with the menu-edit choice: the active directory's KRIL.MNU when there is one, else
// the home directory's.
void EditUserMenu();
// Enter on a file that is not a program: its association through TEMP.BAT. False when
// nothing results (no dot, no association, an unreadable KRIL.EXT, a failed TEMP.BAT).
bool RunAssociation(std::string_view name);
// Alt-Y: the memory report's TEMP.BAT handed to the launcher, or the error box.
void MemoryReport();

}  // namespace krilmain
