// The sources of a move across file systems wait here until their copies are on disk: the
// target's file system is synced once for the whole batch, not once a file, and only then
// are the sources erased (files, and the directories they emptied, in the order given).
// A power cut at any moment leaves every file in at least one place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fileops/engines/op_result.h"

namespace krilmain {

class MoveBatch {
 public:
  // target: a DOS directory on the file system the copies go to.
  explicit MoveBatch(std::string_view target) : target_(target) {}
  MoveBatch(const MoveBatch&) = delete;
  MoveBatch& operator=(const MoveBatch&) = delete;

  // A copied source file (or link) to erase once its copy is durable; a full batch is
  // finished here.
  OpResult EraseLater(std::string_view path, uint8_t attr, bool link);
  // A source directory to remove once what it held is erased.
  OpResult RemoveDirLater(std::string_view path);
  // Syncs the target's file system and erases what waits; the first failure. A failed
  // sync erases nothing.
  OpResult Finish();

 private:
  struct Item {
    std::string path;
    uint8_t attr;
    bool link, directory;
  };
  std::string target_;
  std::vector<Item> items_;
};

}  // namespace krilmain
