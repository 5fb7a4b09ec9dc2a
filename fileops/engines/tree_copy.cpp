#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fileops/engines/copy_engine.h"
#include "fileops/engines/move_batch.h"
#include "fileops/engines/parallel_copies.h"
#include "fileops/engines/tree_engine.h"
#include "fileops/engines/tree_walk.h"
#include "platform/dos/dos.h"

namespace krilmain {

namespace {

// Files below this size go to the copy workers; bigger ones are copied here a block at a
// time, so that the bar moves within each and a stop is seen.
constexpr uint64_t kWorkerFileBytes = kCopyBlockBytes;

// The walk of CopyTree and MoveTree. A copy hands its files to `copies`, as a move does
// once its files must be copied; with a batch (a move) each source file goes once its copy
// is on disk, and each emptied source directory after it.
OpResult CopyOrMoveTree(std::string_view source, std::string_view target, OpProgress& progress,
                        MoveBatch* batch, ParallelCopies* copies) {
  const std::string s = WithSlash(source), t = WithSlash(target);
  // The paths of this level, shared by the files in flight (for their failures).
  const auto sourceDir = std::make_shared<const std::string>(s);
  const auto targetDir = std::make_shared<const std::string>(t);
  // The target is held while the walk works below it: the names it gives the directories
  // it makes there stay theirs while the copies of files come in beside them.
  dos::DirHold hold;
  dos::HoldDir(t, hold);
  bool crossing = false;  // a move whose files here must be copied
  // The subdirectories made, by their source name and the name the copy has in its
  // listing; entered once the files of this directory are done.
  std::vector<std::pair<std::string, std::string>> subdirectories;
  OpResult result;
  // Every entry arrives under its source's exact host name: case twins both arrive, and
  // a name the host spells in capitals keeps them.
  dos::LongName longName;
  std::string made;
  // A directory that cannot be listed would arrive empty: a failure to read it, before
  // anything of it is copied or erased.
  bool listed = ForEachEntry(
      s,
      [&](const dos::SearchRec& rec) {
        if (!IsSubdirectory(rec) && !IsFileEntry(rec)) return true;
        // The long name of what the walk makes itself; the files take theirs as they go.
        auto takeLongName = [&] {
          if (dos::GetLongName(rec, longName) == dos::kOk) return true;
          result = OpResult::Fail(kOpRead, s + rec.name);
          return false;
        };
        if (IsSubdirectory(rec)) {
          if (!takeLongName()) return false;
          if (dos::MkDirLong(t, longName.id, made) != dos::kOk) {
            result = OpResult::Fail(kOpMakeDir, t + rec.name);
            return false;
          }
          subdirectories.emplace_back(rec.name, made);
          return true;
        }
        // A copy takes a link to a file as the file it shows. A link to a directory is never
        // entered, and a dangling one shows nothing: both are made again as links with the
        // same text. A move carries every link as a link, as a rename of the whole tree would
        // (the files it points to inside the tree move with it). A name already taken in the
        // target keeps what is there (a move then keeps the link and its source directory).
        bool asLink = rec.link && ((rec.attr & dos::kDirectory) || batch);
        if (rec.link && !asLink) {
          dos::Handle probe = dos::kNoHandle;
          if (dos::Open(s + rec.name, dos::kRead, probe) == dos::kOk)
            dos::Close(probe);
          else
            asLink = true;
        }
        if (asLink) {
          if (!takeLongName()) return false;
          int err = dos::CopyLinkLong(s + rec.name, t, longName.id, made);
          // A file system without links (FAT) cannot carry it: left where it is, as is a
          // name already taken.
          if (err == dos::kFileExists || err == dos::kInvalidFunction) return true;
          if (err != dos::kOk) {
            result = OpResult::Fail(kOpWrite, t + rec.name);
            return false;
          }
          if (batch) {
            result = batch->EraseLater(s + rec.name, 0, true);
            if (!result.ok()) return false;
          }
          // The count took the link as one entry of its listed size.
          progress.done += static_cast<int64_t>(rec.size);
          if (!Step(progress)) {
            result = OpResult::Fail(kOpStopped, s + rec.name);
            return false;
          }
          return true;
        }
        if (batch && crossing && rec.size < kWorkerFileBytes) {
          result = copies->Add(rec, sourceDir, targetDir, rec.attr);
        } else if (batch) {
          // The first file that cannot be renamed shows the directories on two file
          // systems: the rest of the directory is copied as a tree copy's files are.
          if (crossing) result = copies->Reap(true);
          if (result.ok())
            result = MoveFileAs(s, t, rec.name, static_cast<int64_t>(rec.size), rec.link, rec.attr,
                                progress, batch, true, false, &crossing);
          if (crossing) copies->SpaceTaken();
        } else if (!rec.link && rec.size < kWorkerFileBytes) {
          result = copies->Add(rec, sourceDir, targetDir);
        } else {
          // Its attributes are read with it: the search of a copy leaves the stored ones out.
          result = copies->Reap(true);
          if (result.ok()) result = CopyFileKnown(s, t, rec.name, -1, true, progress);
          copies->SpaceTaken();
        }
        return result.ok() && !progress.stopped;
      },
      batch ? kEveryEntry : kHostBitsOnly);
  if (result.ok() && progress.stopped) result = OpResult::Fail(kOpStopped, s);
  if (!listed && result.ok())
    result = OpResult::Fail(kOpRead, std::string_view(s).substr(0, s.size() - 1));
  if (!result.ok()) return result;
  for (const auto& [from, to] : subdirectories) {
    result = CopyOrMoveTree(s + from, t + to, progress, batch, copies);
    if (!result.ok()) return result;
    if (batch) {
      // Its files' sources wait in the batch before the directory does.
      result = copies->Reap(true);
      if (result.ok()) result = batch->RemoveDirLater(s + from);
      if (!result.ok()) return result;
    }
  }
  return result;
}

}  // namespace

OpResult CopyTree(std::string_view source, std::string_view target, OpProgress& progress) {
  std::vector<dos::DirHold> above = HoldPathTo(source), aboveTarget = HoldPathTo(target);
  ParallelCopies copies(progress);
  OpResult result = CopyOrMoveTree(source, target, progress, nullptr, &copies);
  if (result.ok()) result = copies.Finish();
  if (!result.ok()) copies.Abandon();
  return result;
}

OpResult MoveTree(std::string_view source, std::string_view target, OpProgress& progress) {
  std::vector<dos::DirHold> above = HoldPathTo(source), aboveTarget = HoldPathTo(target);
  MoveBatch batch(target);
  ParallelCopies copies(progress, &batch);
  OpResult result = CopyOrMoveTree(source, target, progress, &batch, &copies);
  if (result.ok()) result = copies.Finish();
  if (!result.ok()) copies.Abandon();
  // Whatever was copied before a failure is made durable and its source erased: nothing
  // is left in two places that need not be.
  OpResult finished = batch.Finish();
  return result.ok() ? finished : result;
}

}  // namespace krilmain
