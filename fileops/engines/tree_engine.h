// The walks over a directory tree: count, delete, copy and move. They see hidden, system
// and read-only entries alike, never follow a symbolic link (a link is handled as one
// entry of its own), never draw, report progress through OpProgress and return the first
// failure, or kOpStopped when the progress step asked them to stop.
#pragma once

#include <cstdint>
#include <string_view>

#include "fileops/engines/op_result.h"
#include "fileops/engines/progress.h"

namespace krilmain {

struct TreeCounts {
  uint64_t dirs = 0;
  uint64_t files = 0;
  int64_t bytes = 0;
};

// Adds the subdirectories, files (links included, one each) and bytes below dir.
void CountTree(std::string_view dir, TreeCounts& counts);
// Removes everything below dir, not dir itself; done grows by each removed file's size.
OpResult DeleteTree(std::string_view dir, OpProgress& progress);
// Copies everything below source into target, a directory the caller has just made.
OpResult CopyTree(std::string_view source, std::string_view target, OpProgress& progress);
// Moves everything below source into target (a directory the caller has just made),
// removing the emptied source directories below source. Sources copied across file
// systems are erased only once their copies are on disk (one sync for many files).
OpResult MoveTree(std::string_view source, std::string_view target, OpProgress& progress);

// True when dir is the directory `tree` or lies inside it: the identities (device and
// inode) of dir and each of its real parents are compared with the tree's, so two
// spellings, drive letters and links on the way are all seen through.
bool InsideTree(std::string_view dir, std::string_view tree);

}  // namespace krilmain
