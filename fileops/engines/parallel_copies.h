// The files of a tree copy handed to the DOS copy workers: given in the walk's order and
// taken back in it, each then counted in the progress, so the bar stays exact and the
// first failure in that order is the copy's. The free space of a target directory is
// asked once and counted down by what is given; only a file that would not fit waits for
// everything before it and asks again.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "fileops/engines/op_result.h"
#include "fileops/engines/progress.h"
#include "platform/dos/dos.h"

namespace krilmain {

class ParallelCopies {
 public:
  explicit ParallelCopies(OpProgress& progress) : progress_(progress) {}
  ParallelCopies(const ParallelCopies&) = delete;
  ParallelCopies& operator=(const ParallelCopies&) = delete;

  // Copies the file the search `rec` of the directory `source` delivered last into
  // `target`, a directory the walk made (both DOS paths ending in a backslash).
  OpResult Add(const dos::SearchRec& rec, const std::shared_ptr<const std::string>& source,
               const std::shared_ptr<const std::string>& target);
  // Takes back what is done; with `all`, waits for everything given.
  OpResult Reap(bool all);
  // After a failure or a stop: drops what was not begun and waits for what was.
  void Abandon();

 private:
  struct Item {
    std::shared_ptr<const std::string> source, target;
    std::string name;
  };
  // Takes back the oldest file given, waiting for it when `wait`; `took` false when none
  // was done.
  OpResult TakeOne(bool wait, bool& took);

  OpProgress& progress_;
  dos::FileCopier copier_;
  std::deque<Item> items_;
  std::shared_ptr<const std::string> roomDir_;  // the target whose free space room_ counts
  int64_t room_ = 0;
};

}  // namespace krilmain
