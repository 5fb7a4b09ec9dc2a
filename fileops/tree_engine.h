// The walks over a directory tree: count, delete, copy and move. They see hidden, system
// and read-only entries alike, never follow a symbolic link (a link is handled as one
// entry of its own), never draw, and report through OpProgress and the error state. Every
// walk but CountTree returns at once when ErrorCode is set on entry.
#pragma once

#include <cstdint>
#include <string_view>

#include "fileops/progress.h"

namespace krilmain {

struct TreeCounts {
  uint64_t dirs = 0;
  uint64_t files = 0;
  int64_t bytes = 0;
};

// Erases one file, link or special file (FIFO, socket, device) as the deletes do: a
// read-only one is made writable first, its other attributes kept (a special file can
// hold no stored ones); a link goes itself and is never changed. Sets WriteError or
// DeleteError with the path on failure; false then.
bool EraseEntry(std::string_view path, uint8_t attr, bool link);

// Adds the subdirectories, files (links included, one each) and bytes below dir.
void CountTree(std::string_view dir, TreeCounts& counts);
// Removes everything below dir, not dir itself; done grows by each removed file's size.
void DeleteTree(std::string_view dir, OpProgress& progress);
// Copies everything below source into target, a directory the caller has just made.
void CopyTree(std::string_view source, std::string_view target, OpProgress& progress);
// Moves everything below source into target (a directory the caller has just made),
// removing the emptied source directories below source.
void MoveTree(std::string_view source, std::string_view target, OpProgress& progress);

// True when dir is the directory `tree` or lies inside it: the identities (device and
// inode) of dir and each of its real parents are compared with the tree's, so two
// spellings, drive letters and links on the way are all seen through.
bool InsideTree(std::string_view dir, std::string_view tree);

}  // namespace krilmain
