#include "fileops/engines/copy_engine.h"

#include <string>

#include "fileops/engines/move_batch.h"
#include "platform/dos/dos.h"

namespace krilmain {

namespace {

std::string Join(std::string_view dir, std::string_view name) {
  std::string path(dir);
  path += name;
  return path;
}

bool FileExists(const std::string& path) {
  dos::SearchRec rec;
  bool found = dos::FindFirst(path, 0x37, rec) == dos::kOk && !(rec.attr & dos::kDirectory);
  dos::FindClose(rec);
  return found;
}

}  // namespace

bool SameFile(std::string_view a, std::string_view b) {
  dos::FileId ia, ib;
  if (dos::GetFileId(a, ia) != dos::kOk || dos::GetFileId(b, ib) != dos::kOk) return false;
  return ia == ib;
}

OpResult EraseEntry(std::string_view path, uint8_t attr, bool link) {
  // DOS erases only writable files; hidden and system files erase as they are, their
  // stored bits go with them. A link's attributes are those of what it points to.
  if (!link && (attr & dos::kReadOnly) &&
      dos::SetAttr(path, attr & (dos::kHidden | dos::kSystem | dos::kArchive)) != dos::kOk)
    return OpResult::Fail(kOpWrite, path);
  if (dos::Erase(path) != dos::kOk) return OpResult::Fail(kOpDelete, path);
  return {};
}

OpResult CopyFile(std::string_view source, std::string_view target, std::string_view name,
                  OpProgress& progress, bool asked) {
  return CopyFileKnown(source, target, name, -1, false, progress, asked);
}

OpResult CopyFileKnown(std::string_view source, std::string_view target, std::string_view name,
                       int sourceAttr, bool targetNew, OpProgress& progress, bool asked) {
  const std::string from = Join(source, name), to = Join(target, name);
  dos::Handle in = dos::kNoHandle;
  if (dos::Open(from, dos::kRead, in) != dos::kOk) return OpResult::Fail(kOpRead, from);
  uint64_t size = 0;
  dos::FileSize(in, size);

  // The file to be replaced stays untouched until the new one is complete, so its space
  // counts as free but is not freed here.
  int64_t replaced = 0;
  bool exists = false;
  if (!targetNew) {
    dos::SearchRec old;
    if (dos::FindFirst(to, 0x37, old) == dos::kOk) {
      exists = !(old.attr & dos::kDirectory);
      replaced = exists ? static_cast<int64_t>(old.size) : 0;
    }
    dos::FindClose(old);
    // Replacing a file by itself (two drive letters, a link, two spellings of one
    // directory) would first empty it: refuse before anything is written.
    if (exists && SameFile(from, to)) {
      dos::Close(in);
      return OpResult::Fail(kOpWrite, to);
    }
  }
  // The space of the file system the target directory is on, which may be a mount below
  // the drive's root.
  int64_t free = dos::DiskFreeAt(target);
  if (free < 0 || free + replaced < static_cast<int64_t>(size)) {
    dos::Close(in);
    return OpResult::Fail(kOpNoSpace, to);
  }

  dos::Handle out = dos::kNoHandle;
  if (dos::CreateTemp(target, out) != dos::kOk) {
    dos::Close(in);
    return OpResult::Fail(kOpWrite, to);
  }
  auto fail = [&](int16_t code, const std::string& what) {
    dos::Close(in);
    dos::AbandonTemp(out);
    return OpResult::Fail(code, what);
  };

  uint64_t copied = 0;
  for (;;) {
    uint64_t got = 0;
    int err = dos::CopyData(in, out, kCopyBlockBytes, got);
    copied += got;
    progress.done += static_cast<int64_t>(got);
    bool going = Step(progress);
    if (err == dos::kReadFault) return fail(kOpRead, from);
    if (err != dos::kOk) return fail(kOpWrite, to);
    if (got < kCopyBlockBytes) break;  // the end of the source
    if (!going) return fail(kOpStopped, to);
  }
  if (copied != size) return fail(kOpWrite, to);

  // The copy takes the source's exact modification time (its DOS stamp is then the
  // source's) and, at the commit, its permission bits; then its attributes (a new file has
  // the archive bit already). As with DOS, what a file system cannot keep is not reported.
  dos::CopyModificationTime(in, out);
  uint8_t attr = 0;
  if (sourceAttr >= 0)
    attr = static_cast<uint8_t>(sourceAttr);
  else if (dos::GetAttr(from, attr) != dos::kOk)
    attr = dos::kArchive;
  if (attr & (dos::kReadOnly | dos::kHidden | dos::kSystem)) dos::SetHandleAttr(out, attr & 0x27);

  // The copy takes the source's exact host name; it replaces only an entry of exactly
  // that name, or the one the DOS name names when the user agreed to overwrite it. A case
  // twin of the name is another entry and stays.
  int err;
  dos::LongName longName;
  std::string dosName;
  if (dos::GetLongName(from, longName) != dos::kOk) {
    err = dos::CommitTemp(out, to, targetNew ? 0u : unsigned(dos::kTempReplace), in);
  } else {
    bool exact = !targetNew && dos::FindLongName(target, longName.id, dosName) == dos::kOk;
    if (asked && exists && !exact)
      err = dos::CommitTemp(out, to, dos::kTempReplace, in);
    else
      err = dos::CommitTempLong(out, target, longName.id, exact ? dos::kTempReplace : 0u, in,
                                dosName);
  }
  dos::Close(in);
  // An existing target that cannot be replaced could not have been erased either.
  if (err != dos::kOk) return OpResult::Fail(exists ? kOpDelete : kOpWrite, to);
  return {};
}

OpResult MoveFileAs(std::string_view source, std::string_view target, std::string_view name,
                    int64_t size, bool link, int attr, OpProgress& progress, MoveBatch* batch,
                    bool targetNew, bool asked, bool* copied) {
  const std::string from = Join(source, name), to = Join(target, name);
  if (!targetNew && SameFile(from, to)) return OpResult::Fail(kOpWrite, to);
  // Within one file system a rename gives what copying and erasing would: the same data,
  // stamp and attributes, an existing target replaced in one step, and the source's exact
  // host name. Only an entry of exactly that name is replaced, or the one the DOS name
  // names when the caller asked the user about it; a case twin of the name is another
  // entry and stays. A link is copied instead, since a moved relative link would point
  // somewhere else.
  if (!link) {
    dos::LongName longName;
    std::string dosName;
    if (dos::GetLongName(from, longName) == dos::kOk) {
      bool exact = !targetNew && dos::FindLongName(target, longName.id, dosName) == dos::kOk;
      bool named = asked && !exact && FileExists(to);
      int err = named ? dos::ReplaceFile(from, to)
                      : dos::RenameLong(from, target, longName.id, exact, dosName);
      if (err == dos::kOk) {
        progress.done += size;
        Step(progress);
        return {};
      }
    }
  }
  if (copied) *copied = true;
  OpResult r = CopyFileKnown(source, target, name, attr, targetNew, progress, asked);
  if (!r.ok()) return r;
  uint8_t sourceAttr = 0;
  if (attr >= 0)
    sourceAttr = static_cast<uint8_t>(attr);
  else if (!link && dos::GetAttr(from, sourceAttr) != dos::kOk)
    sourceAttr = 0;
  // The source goes only once its copy is on disk.
  if (batch) return batch->EraseLater(from, sourceAttr, link);
  MoveBatch own(target);
  r = own.EraseLater(from, sourceAttr, link);
  return r.ok() ? own.Finish() : r;
}

OpResult MoveFile(std::string_view source, std::string_view target, std::string_view name,
                  int64_t size, OpProgress& progress, MoveBatch* batch, bool asked) {
  dos::SearchRec rec;
  bool found = dos::FindFirst(Join(source, name), 0x37, rec) == dos::kOk;
  bool link = found && rec.link;
  int attr = found ? rec.attr : -1;
  dos::FindClose(rec);
  return MoveFileAs(source, target, name, size, link, attr, progress, batch, false, asked);
}

}  // namespace krilmain
