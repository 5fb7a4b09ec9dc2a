#include "fileops/engines/parallel_copies.h"

#include "fileops/engines/move_batch.h"

namespace krilmain {

namespace {

// Files given and not yet taken back at most: bounds the memory of a copy and what a
// failure or a stop lets finish after it.
constexpr size_t kInFlight = 256;

}  // namespace

OpResult ParallelCopies::MakeRoom(const std::shared_ptr<const std::string>& target,
                                  std::string_view name, int64_t size) {
  if (roomDir_ != target) {
    roomDir_ = target;
    room_ = dos::DiskFreeAt(*target);
  }
  if (room_ < size) {
    // What is under way may have taken less than counted: look again once it is in.
    OpResult done = Reap(true);
    if (!done.ok()) return done;
    room_ = dos::DiskFreeAt(*target);
    if (room_ < size) return OpResult::Fail(kOpNoSpace, *target + std::string(name));
  }
  room_ -= size;
  // A full window is let down to half before more is given: the walk then sleeps through
  // many copies instead of waking for each.
  if (copier_.Pending() >= kInFlight) {
    while (copier_.Pending() > kInFlight / 2) {
      bool took = false;
      OpResult done = TakeOne(true, took);
      if (!done.ok()) return done;
    }
  }
  return {};
}

OpResult ParallelCopies::Add(const dos::SearchRec& rec,
                             const std::shared_ptr<const std::string>& source,
                             const std::shared_ptr<const std::string>& target, uint8_t attr) {
  OpResult room = MakeRoom(target, rec.name, static_cast<int64_t>(rec.size));
  if (!room.ok()) return room;
  if (copier_.Add(rec, *target) != dos::kOk) return OpResult::Fail(kOpWrite, *target + rec.name);
  items_.push_back({source, target, rec.name, attr, -1});
  return Reap(false);
}

OpResult ParallelCopies::Add(const std::shared_ptr<const std::string>& source,
                             std::string_view name, int64_t size,
                             const std::shared_ptr<const std::string>& target, int tag) {
  OpResult room = MakeRoom(target, name, size);
  if (!room.ok()) return room;
  const std::string path = *source + std::string(name);
  if (int err = copier_.Add(path, *target); err != dos::kOk)
    return OpResult::Fail(err == dos::kFileNotFound ? kOpRead : kOpWrite,
                          err == dos::kFileNotFound ? path : *target + std::string(name));
  items_.push_back({source, target, std::string(name), 0, tag});
  return Reap(false);
}

OpResult ParallelCopies::TakeOne(bool wait, bool& took) {
  dos::CopyResult r;
  took = copier_.Next(r, wait);
  if (!took) return {};
  Item item = std::move(items_.front());
  items_.pop_front();
  if (r.skipped) return {};
  if (r.error != dos::kOk)
    return OpResult::Fail(r.sourceFailed ? kOpRead : kOpWrite,
                          (r.sourceFailed ? *item.source : *item.target) + item.name);
  if (batch_) {
    OpResult later = batch_->EraseLater(*item.source + item.name, item.attr, false);
    if (!later.ok()) return later;
  }
  if (copied_ && item.tag >= 0) copied_(item.tag);
  progress_.done += static_cast<int64_t>(r.bytes);
  if (!Step(progress_)) return OpResult::Fail(kOpStopped, *item.source + item.name);
  return {};
}

OpResult ParallelCopies::Reap(bool all) {
  for (;;) {
    bool took = false;
    OpResult done = TakeOne(all, took);
    if (!done.ok() || !took) return done;
  }
}

OpResult ParallelCopies::Finish() {
  OpResult result = Reap(true);
  if (result.ok()) copier_.Release();
  return result;
}

void ParallelCopies::Abandon() {
  copier_.Withdraw();
  dos::CopyResult ignored;
  while (copier_.Next(ignored, true)) items_.pop_front();
  copier_.Release();
}

}  // namespace krilmain
