// Line-by-line reading of the DOS text files the user writes (KRIL.MNU, KRIL.EXT) and the
// writing of TEMP.BAT, the batch file every command of this folder hands to the launcher.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"

namespace krilmain {

// The longest line kept; the rest of a longer line is skipped.
constexpr size_t kTextLineMax = 255;

// Lines end in CR LF, a lone LF (files written with Linux editors) or a lone CR; the last
// line needs no line end, and a Ctrl-Z ends the text as it does for DOS editors.
struct TextReader {
  dos::Handle handle = dos::kNoHandle;
  uint8_t buffer[512] = {};
  size_t length = 0;
  size_t position = 0;
  bool atEnd = false;
  bool failed = false;
};

// False when the file cannot be opened.
bool OpenText(TextReader& reader, std::string_view path);
// Reads the next line, without its line end. False at the end of the text or on a read
// failure (then `failed` is set).
bool ReadTextLine(TextReader& reader, std::string& line);
// False when closing fails.
bool CloseText(TextReader& reader);

// True when the path names a file (not a directory) that DOS can see.
bool IsFile(std::string_view path);

// HomeDir + "TEMP.BAT".
std::string TempBatchName();

// Creates TEMP.BAT afresh with its first line "@ECHO OFF". While the file is being written
// ErrorCode holds WriteError with ErrorName the file's full name; false (error left set)
// when it cannot be created or written.
bool CreateTempBatch(dos::Handle& handle);
// One line followed by CR LF; false (error left set) on a failed or short write.
bool WriteBatchLine(dos::Handle handle, std::string_view line);
// Closes the file; on success ErrorCode goes back to 0.
bool CloseTempBatch(dos::Handle handle);

}  // namespace krilmain
