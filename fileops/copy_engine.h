// The one-file copy engine of the copy and move commands and of the tree walks. It never
// draws: progress goes through OpProgress, failures through ErrorCode and ErrorName.
#pragma once

#include <string_view>

#include "fileops/progress.h"

namespace krilmain {

// Bytes handed to the DOS copy service per call, between two progress steps.
constexpr uint64_t kCopyBlockBytes = 1u << 20;

// Copies source + name to target + name (both directories ending in a backslash). The
// data goes into a temporary file in the target directory, which replaces an existing
// target in one step only once data, stamp and attributes are in place: on any failure
// the old target stays exactly as it was and no partial file is left. Sets ErrorCode and
// ErrorName on failure; does not ask before replacing.
void CopyFile(std::string_view source, std::string_view target, std::string_view name,
              OpProgress& progress);

// True when both paths name the same existing file or directory (device and inode), as
// two drive letters, a link or two spellings of one directory give.
bool SameFile(std::string_view a, std::string_view b);

// Moves one file: a rename when source and target lie on one file system (an existing
// target replaced atomically), else CopyFile and the source's removal (attributes reset
// to 0x20 first). progress.done grows by the file's size. Failures as CopyFile, then
// WriteError / DeleteError with the source's name.
void MoveFile(std::string_view source, std::string_view target, std::string_view name, int64_t size,
              OpProgress& progress);

// For walks that have the source's search result already: its attributes (-1: read
// them), and whether the target directory is one the walk made itself, so that nothing
// can stand under the name yet.
void CopyFileKnown(std::string_view source, std::string_view target, std::string_view name,
                   int sourceAttr, bool targetNew, OpProgress& progress);
// MoveFile for a walk that knows whether the source is a symbolic link.
void MoveFileAs(std::string_view source, std::string_view target, std::string_view name,
                int64_t size, bool link, int attr, OpProgress& progress);

}  // namespace krilmain
