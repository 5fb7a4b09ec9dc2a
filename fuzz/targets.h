// One entry function per reader of outside data, shared by the libFuzzer targets and the
// randomized test. Each writes the bytes where the reader looks for them, runs the real
// reader and aborts with a message when an invariant of its result breaks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kril::fuzz {

// KRIL.TMP and KRIL.CFG through ReadStateFile and ReadConfigFile, and SanitizeConfig on
// the bytes as a record.
void StateFiles(const uint8_t* data, size_t size);
// KRIL.SEL through ReadSelectionFile, over two panels of fixed entries.
void SelectionFile(const uint8_t* data, size_t size);
// KRIL.MNU through LoadUserMenu, then RunUserMenu with a choice, which copies a block
// into TEMP.BAT.
void UserMenuFile(const uint8_t* data, size_t size);
// KRIL.EXT through FindAssociation, and macro expansion of the bytes as a command.
void AssociationFile(const uint8_t* data, size_t size);
// The viewer's forward and backward line readers over the bytes as a file (repeated past
// the 32 KiB window when the first byte is odd).
void ViewerLines(const uint8_t* data, size_t size);
// A text as the editor holds it: its encoding decided, stepped over character by character
// both ways with the gap anywhere, and converted between the two encodings.
void EditorText(const uint8_t* data, size_t size);
// A batch file through the interpreter's reader, its lines expanded and a label found.
void BatchFile(const uint8_t* data, size_t size);

}  // namespace kril::fuzz
