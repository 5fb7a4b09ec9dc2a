// The files of a tree copy handed to the DOS copy workers: given in the walk's order and
// taken back in it, each then counted in the progress, so the bar stays exact and the
// first failure in that order is the copy's. The free space of a target directory is
// asked once and counted down by what is given; only a file that would not fit waits for
// everything before it and asks again. For a move across file systems each source waits
// in the move's batch once its copy is in, to be erased when the batch is on disk.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "fileops/engines/op_result.h"
#include "fileops/engines/progress.h"
#include "platform/dos/dos.h"

namespace krilmain {

class MoveBatch;

class ParallelCopies {
 public:
  explicit ParallelCopies(OpProgress& progress, MoveBatch* batch = nullptr)
      : progress_(progress), batch_(batch) {}
  ParallelCopies(const ParallelCopies&) = delete;
  ParallelCopies& operator=(const ParallelCopies&) = delete;

  // Copies the file the search `rec` of the directory `source` delivered last into
  // `target`, a directory the walk made (both DOS paths ending in a backslash). A move's
  // source goes to its batch with its attributes `attr`.
  OpResult Add(const dos::SearchRec& rec, const std::shared_ptr<const std::string>& source,
               const std::shared_ptr<const std::string>& target, uint8_t attr = 0);
  // Copies source + name, a file of a listing (a panel's marked file), into target, where
  // no entry has its name; `tag` comes back to the `copied` call once it is in.
  OpResult Add(const std::shared_ptr<const std::string>& source, std::string_view name,
               int64_t size, const std::shared_ptr<const std::string>& target, int tag);
  // Called with the tag of each file of the second Add once its copy is taken back.
  void OnCopied(std::function<void(int)> copied) { copied_ = std::move(copied); }
  // Takes back what is done; with `all`, waits for everything given.
  OpResult Reap(bool all);
  // Takes back everything given and lets the target directories go, so that listings read
  // after it show the copies.
  OpResult Finish();
  // A file was written beside the workers' (a big one, copied by the walk itself): the
  // free space is asked again before the next file.
  void SpaceTaken() { roomDir_.reset(); }
  // After a failure or a stop: the files behind it are withdrawn (not begun, or their
  // copies removed again), so the copy ends where it failed; a move keeps their sources.
  // The target directories are let go, as by Finish.
  void Abandon();

 private:
  struct Item {
    std::shared_ptr<const std::string> source, target;
    std::string name;
    uint8_t attr = 0;
    int tag = -1;
  };
  // The room for a file of `size` in `target`, and a place in the window.
  OpResult MakeRoom(const std::shared_ptr<const std::string>& target, std::string_view name,
                    int64_t size);
  // Takes back the oldest file given, waiting for it when `wait`; `took` false when none
  // was done.
  OpResult TakeOne(bool wait, bool& took);

  OpProgress& progress_;
  MoveBatch* batch_;
  dos::FileCopier copier_;
  std::deque<Item> items_;
  std::shared_ptr<const std::string> roomDir_;  // the target whose free space room_ counts
  int64_t room_ = 0;
  std::function<void(int)> copied_;
};

}  // namespace krilmain
