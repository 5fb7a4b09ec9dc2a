#include "fileops/engines/copy_engine.h"
#include "fileops/engines/tree_engine.h"
#include "fileops/engines/tree_walk.h"

namespace krilmain {

OpResult DeleteTree(std::string_view dir, OpProgress& progress) {
  const std::string d = WithSlash(dir);
  bool subdirectories = false;
  OpResult result;
  ForEachEntry(
      d,
      [&](const dos::SearchRec& rec) {
        subdirectories |= IsSubdirectory(rec);
        if (!IsFileEntry(rec)) return true;
        if (!Step(progress)) {
          result = OpResult::Fail(kOpStopped, d + rec.name);
          return false;
        }
        result = EraseEntry(d + rec.name, rec.attr, rec.link);
        if (!result.ok()) return false;
        progress.done += static_cast<int64_t>(rec.size);
        return true;
      },
      kHostBitsOnly);
  // A directory without subdirectories needs no second search.
  if (!result.ok() || !subdirectories) return result;
  ForEachEntry(
      d,
      [&](const dos::SearchRec& rec) {
        if (!IsSubdirectory(rec)) return true;
        const std::string path = d + rec.name;
        result = DeleteTree(path, progress);
        if (!result.ok()) return false;
        if (dos::RmDir(path) != dos::kOk) {
          result = OpResult::Fail(kOpDelete, path);
          return false;
        }
        return true;
      },
      kHostBitsOnly);
  return result;
}

}  // namespace krilmain
