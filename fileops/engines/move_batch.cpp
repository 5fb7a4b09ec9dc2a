#include "fileops/engines/move_batch.h"

#include "fileops/engines/copy_engine.h"
#include "platform/dos/dos.h"

namespace krilmain {

namespace {

// Entries a batch holds before it is finished on its own: one sync for this many files
// keeps a tree move fast and the memory small.
constexpr size_t kBatchEntries = 1024;

}  // namespace

OpResult MoveBatch::EraseLater(std::string_view path, uint8_t attr, bool link) {
  items_.push_back({std::string(path), attr, link, false});
  return items_.size() >= kBatchEntries ? Finish() : OpResult{};
}

OpResult MoveBatch::RemoveDirLater(std::string_view path) {
  items_.push_back({std::string(path), 0, false, true});
  return items_.size() >= kBatchEntries ? Finish() : OpResult{};
}

OpResult MoveBatch::Finish() {
  if (items_.empty()) return {};
  std::vector<Item> items;
  items.swap(items_);
  if (dos::SyncFileSystem(target_) != dos::kOk) return OpResult::Fail(kOpWrite, target_);
  for (const Item& item : items) {
    if (item.directory) {
      if (dos::RmDir(item.path) != dos::kOk) return OpResult::Fail(kOpDelete, item.path);
      continue;
    }
    OpResult r = EraseEntry(item.path, item.attr, item.link);
    if (!r.ok()) return r;
  }
  return {};
}

}  // namespace krilmain
