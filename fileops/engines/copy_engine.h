// The one-file engine of the copy, move and delete commands and of the tree walks. It
// never draws: progress goes through OpProgress, the outcome is the returned OpResult.
#pragma once

#include <cstdint>
#include <string_view>

#include "fileops/engines/op_result.h"
#include "fileops/engines/progress.h"

namespace krilmain {

class MoveBatch;

// Bytes handed to the DOS copy service per call, between two progress steps.
constexpr uint64_t kCopyBlockBytes = 1u << 20;

// Copies source + name to target + name (both directories ending in a backslash). The
// data goes into a private temporary file in the target directory, which takes the
// target's name (replacing an existing file in one step) only once data, permission bits,
// exact modification time and attributes are in place: on any failure, or a stop asked
// by the progress step, the old target stays exactly as it was and no partial file is
// left. The copy keeps the source's exact host name and replaces only an entry of exactly
// that name, unless `asked` (the user agreed to overwrite what the DOS name names in the
// target). Does not ask before replacing.
OpResult CopyFile(std::string_view source, std::string_view target, std::string_view name,
                  OpProgress& progress, bool asked = false);

// True when both paths name the same existing file or directory (device and inode), as
// two drive letters, a link or two spellings of one directory give.
bool SameFile(std::string_view a, std::string_view b);

// Moves one file: a rename when source and target lie on one file system (an existing
// target replaced atomically), else CopyFile, and the source is erased once its copy is
// on disk. progress.done grows by the file's size. With a batch the erase waits for the
// batch (one sync for many files); without one it happens before the call returns. The
// file keeps its exact host name: only an entry of exactly that name is replaced, unless
// `asked` (the user agreed to overwrite what the DOS name names in the target).
OpResult MoveFile(std::string_view source, std::string_view target, std::string_view name,
                  int64_t size, OpProgress& progress, MoveBatch* batch = nullptr,
                  bool asked = false);

// Erases one file, link or special file (FIFO, socket, device) as the deletes do: a
// read-only one is made writable first, its other attributes kept (a special file can
// hold no stored ones); a link goes itself and is never changed. kOpWrite or kOpDelete
// with the path on failure.
OpResult EraseEntry(std::string_view path, uint8_t attr, bool link);

// For walks that have the source's search result already: its attributes (-1: read
// them), and whether the target directory is one the walk made itself, so that nothing
// can stand under the name yet.
OpResult CopyFileKnown(std::string_view source, std::string_view target, std::string_view name,
                       int sourceAttr, bool targetNew, OpProgress& progress, bool asked = false);
// MoveFile for a walk that knows whether the source is a symbolic link and its attributes,
// and whether the target directory is one it made itself.
// `copied` (when given) tells whether the file had to be copied, as across file systems.
OpResult MoveFileAs(std::string_view source, std::string_view target, std::string_view name,
                    int64_t size, bool link, int attr, OpProgress& progress, MoveBatch* batch,
                    bool targetNew, bool asked, bool* copied = nullptr);

}  // namespace krilmain
