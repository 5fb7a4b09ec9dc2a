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

// The size a search gives the entry now (0 when it is gone, or a link leads nowhere).
uint64_t SizeNow(const std::string& path) {
  dos::SearchRec rec;
  uint64_t size = dos::FindFirst(path, kHostBitsOnly, rec) == dos::kOk ? rec.size : 0;
  dos::FindClose(rec);
  return size;
}

struct Queued {
  std::string name;
  uint64_t size;
};

// The walk's state: the erase workers, and the files of the directory being emptied that
// wait for them.
struct Deletion {
  explicit Deletion(OpProgress& p) : progress(p) {}
  OpProgress& progress;
  dos::FileEraser eraser;
  std::vector<Queued> queued;
  std::vector<bool> erased;

  // The queued files go; the bar counts each one that went.
  OpResult EraseQueued(const std::string& d) {
    if (queued.empty()) return {};
    size_t failedAt = 0;
    int err = eraser.Run(erased, failedAt);
    for (size_t i = 0; i < queued.size(); ++i)
      if (erased[i]) progress.done += static_cast<int64_t>(queued[i].size);
    OpResult result;
    if (err != dos::kOk) result = OpResult::Fail(kOpDelete, d + queued[failedAt].name);
    queued.clear();
    return result;
  }
};

OpResult DeleteBelow(const std::string& d, Deletion& deletion) {
  OpProgress& progress = deletion.progress;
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
        // The step comes before each file that goes alone and before each chunk erased
        // together (between two chunks the bar moves and a stop is seen). A link goes alone:
        // it counts its target's size as it is when the link goes, and the target may be
        // among the files queued before it.
        const bool together = !rec.link;
        bool stepped = false;
        if (together && deletion.queued.empty()) {
          if (!Step(progress)) {
            result = OpResult::Fail(kOpStopped, d + rec.name);
            return false;
          }
          stepped = true;
        }
        if (together && deletion.eraser.Add(rec)) {
          deletion.queued.push_back({rec.name, rec.size});
          if (deletion.queued.size() < dos::FileEraser::kTogether) return true;
          result = deletion.EraseQueued(d);
          return result.ok();
        }
        // One that goes alone waits for those before it.
        result = deletion.EraseQueued(d);
        if (!result.ok()) return false;
        // A link's record may be older than the erase of its target (queued files, or a
        // long search's look ahead): its size is asked again.
        const uint64_t size = rec.link ? SizeNow(d + rec.name) : rec.size;
        if (!stepped && !Step(progress)) {
          result = OpResult::Fail(kOpStopped, d + rec.name);
          return false;
        }
        if (!ErasesByDescriptor(rec))
          result = EraseEntry(d + rec.name, rec.attr, rec.link);
        else if (dos::EraseFound(rec) != dos::kOk)
          result = OpResult::Fail(kOpDelete, d + rec.name);
        if (!result.ok()) return false;
        progress.done += static_cast<int64_t>(size);
        return true;
      },
      kHostBitsOnly);
  if (result.ok()) result = deletion.EraseQueued(d);
  // The subdirectories go after every file of the directory, in the order of the listing.
  for (const std::string& name : subdirectories) {
    if (!result.ok()) break;
    const std::string path = d + name;
    result = DeleteBelow(path + '\\', deletion);
    if (result.ok() && dos::RmDir(path) != dos::kOk) result = OpResult::Fail(kOpDelete, path);
  }
  return result;
}

}  // namespace

OpResult DeleteTree(std::string_view dir, OpProgress& progress) {
  std::vector<dos::DirHold> above = HoldPathTo(dir);
  Deletion deletion(progress);
  return DeleteBelow(WithSlash(dir), deletion);
}

}  // namespace krilmain
