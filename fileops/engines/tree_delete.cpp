#include <vector>

#include "fileops/engines/copy_engine.h"
#include "fileops/engines/tree_engine.h"
#include "fileops/engines/tree_walk.h"

namespace krilmain {

namespace {

// A plain writable file or a link goes by the search's own descriptor. Read-only and
// special (system) files go by their path through the one erase the file delete uses,
// which clears the read-only bit first.
bool ErasesByDescriptor(const dos::SearchRec& rec) {
  return rec.link || !(rec.attr & (dos::kReadOnly | dos::kSystem));
}

OpResult DeleteBelow(const std::string& d, OpProgress& progress) {
  // Held while its files go: the listing is used as it is, and dropped once at the end
  // instead of being stamped after every removed file.
  dos::DirHold hold;
  dos::HoldDir(d, hold);
  std::vector<std::string> subdirectories;
  OpResult result;
  ForEachEntry(
      d,
      [&](const dos::SearchRec& rec) {
        if (IsSubdirectory(rec)) {
          subdirectories.push_back(rec.name);
          return true;
        }
        if (!IsFileEntry(rec)) return true;
        if (!Step(progress)) {
          result = OpResult::Fail(kOpStopped, d + rec.name);
          return false;
        }
        if (!ErasesByDescriptor(rec))
          result = EraseEntry(d + rec.name, rec.attr, rec.link);
        else if (dos::EraseFound(rec) != dos::kOk)
          result = OpResult::Fail(kOpDelete, d + rec.name);
        if (!result.ok()) return false;
        progress.done += static_cast<int64_t>(rec.size);
        return true;
      },
      kHostBitsOnly);
  // The subdirectories go after every file of the directory, in the order of the listing.
  for (const std::string& name : subdirectories) {
    if (!result.ok()) break;
    const std::string path = d + name;
    result = DeleteBelow(path + '\\', progress);
    if (result.ok() && dos::RmDir(path) != dos::kOk) result = OpResult::Fail(kOpDelete, path);
  }
  return result;
}

}  // namespace

OpResult DeleteTree(std::string_view dir, OpProgress& progress) {
  std::vector<dos::DirHold> above = HoldPathTo(dir);
  return DeleteBelow(WithSlash(dir), progress);
}

}  // namespace krilmain
