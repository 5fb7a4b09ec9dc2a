#include "fileops/copy_engine.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "platform/dos/dos.h"
#include "state/error.h"

namespace krilmain {

namespace {

std::string Join(std::string_view dir, std::string_view name) {
  std::string path(dir);
  path += name;
  return path;
}

// The DOS drive number (1 = A:) of a full path.
int DriveOf(std::string_view path) {
  if (path.empty()) return 0;
  return std::toupper(static_cast<unsigned char>(path[0])) - 'A' + 1;
}

// A fresh file in `dir` under a name no listing holds: "$KR00001.$$$" and on. No "~" in
// it: the DOS services remember every name with a "~" they see created, as it may be one
// of their aliases, and a tree copy makes one temporary name per file.
bool CreateTemporary(std::string_view dir, std::string& path, dos::Handle& handle) {
  static unsigned counter = 0;
  for (int tries = 0; tries < 1000; ++tries) {
    char name[16];
    std::snprintf(name, sizeof name, "$KR%05X.$$$", ++counter & 0xFFFFF);
    path = Join(dir, name);
    int err = dos::CreateNew(path, 0, handle);
    if (err == dos::kOk) return true;
    if (err != dos::kFileExists) return false;
  }
  return false;
}

// Removes a temporary file; a read-only attribute given to it already is taken off first,
// since DOS refuses to erase a read-only file.
void DropTemporary(const std::string& path) {
  dos::SetAttr(path, dos::kArchive);
  dos::Erase(path);
}

}  // namespace

bool SameFile(std::string_view a, std::string_view b) {
  dos::FileId ia, ib;
  if (dos::GetFileId(a, ia) != dos::kOk || dos::GetFileId(b, ib) != dos::kOk) return false;
  return ia == ib;
}

void CopyFile(std::string_view source, std::string_view target, std::string_view name,
              OpProgress& progress) {
  CopyFileKnown(source, target, name, -1, false, progress);
}

void CopyFileKnown(std::string_view source, std::string_view target, std::string_view name,
                   int sourceAttr, bool targetNew, OpProgress& progress) {
  const std::string from = Join(source, name), to = Join(target, name);
  dos::Handle in = dos::kNoHandle;
  if (dos::Open(from, dos::kRead, in) != dos::kOk) {
    SetError(ReadError, from);
    return;
  }
  uint64_t size = 0;
  dos::FileSize(in, size);

  // The file to be replaced stays untouched until the new one is complete, so its space
  // counts as free but is not freed here.
  int64_t replaced = 0;
  bool exists = false;
  dos::SearchRec old;
  if (!targetNew && dos::FindFirst(to, 0x37, old) == dos::kOk) {
    exists = !(old.attr & dos::kDirectory);
    replaced = exists ? static_cast<int64_t>(old.size) : 0;
    // Replacing a file by itself (two drive letters, a link, two spellings of one
    // directory) would first empty it: refuse before anything is written.
    if (SameFile(from, to)) {
      dos::FindClose(old);
      dos::Close(in);
      SetError(WriteError, to);
      return;
    }
  }
  dos::FindClose(old);
  int64_t free = dos::DiskFree(DriveOf(target));
  if (free < 0 || free + replaced < static_cast<int64_t>(size)) {
    dos::Close(in);
    SetError(NoSpaceError, to);
    return;
  }

  std::string temp;
  dos::Handle out = dos::kNoHandle;
  if (!CreateTemporary(target, temp, out)) {
    dos::Close(in);
    SetError(WriteError, to);
    return;
  }
  auto fail = [&](int16_t code, const std::string& what) {
    dos::Close(in);
    dos::Close(out);
    DropTemporary(temp);
    SetError(code, what);
  };

  uint64_t copied = 0;
  for (;;) {
    uint64_t got = 0;
    int err = dos::CopyData(in, out, kCopyBlockBytes, got);
    copied += got;
    progress.done += static_cast<int64_t>(got);
    Step(progress);
    if (err == dos::kReadFault) return fail(ReadError, from);
    if (err != dos::kOk) return fail(WriteError, to);
    if (got < kCopyBlockBytes) break;  // the end of the source
  }
  uint64_t written = 0;
  if (copied != size || dos::FileSize(out, written) != dos::kOk || written != size)
    return fail(WriteError, to);

  // The copy takes the source's permission bits and exact modification time (its DOS stamp
  // is then the source's). As with DOS attributes, what a file system cannot keep is not
  // reported.
  dos::CopyModeAndTime(in, out);
  dos::Close(in);
  // A failing close is a failed write.
  if (dos::Close(out) != dos::kOk) {
    DropTemporary(temp);
    SetError(WriteError, to);
    return;
  }
  // The copy carries the source's attributes before it takes the target's name (a new
  // file has the archive bit already). As with DOS, an attribute that cannot be set is
  // not reported.
  uint8_t attr = 0;
  if (sourceAttr >= 0)
    attr = static_cast<uint8_t>(sourceAttr);
  else if (dos::GetAttr(from, attr) != dos::kOk)
    attr = dos::kArchive;
  if (attr & (dos::kReadOnly | dos::kHidden | dos::kSystem)) dos::SetAttr(temp, attr & 0x27);

  if (dos::ReplaceFile(temp, to) != dos::kOk) {
    DropTemporary(temp);
    // An existing target that cannot be replaced could not have been erased either.
    SetError(exists ? DeleteError : WriteError, to);
    return;
  }
}

void MoveFileAs(std::string_view source, std::string_view target, std::string_view name,
                int64_t size, bool link, int attr, OpProgress& progress) {
  const std::string from = Join(source, name), to = Join(target, name);
  if (SameFile(from, to)) {
    SetError(WriteError, to);
    return;
  }
  // Within one file system a rename gives what copying and erasing would: the same data,
  // stamp and attributes, an existing target replaced in one step. A link is copied
  // instead, since a moved relative link would point somewhere else.
  if (!link && dos::ReplaceFile(from, to) == dos::kOk) {
    progress.done += size;
    Step(progress);
    return;
  }
  CopyFileKnown(source, target, name, attr, false, progress);
  if (ErrorCode != kNoError) return;
  // Setting attributes through a link would change the file it points to.
  if (!link && dos::SetAttr(from, dos::kArchive) != dos::kOk) {
    SetError(WriteError, from);
    return;
  }
  if (dos::Erase(from) != dos::kOk) SetError(DeleteError, from);
}

void MoveFile(std::string_view source, std::string_view target, std::string_view name, int64_t size,
              OpProgress& progress) {
  dos::SearchRec rec;
  bool link = dos::FindFirst(Join(source, name), 0x37, rec) == dos::kOk && rec.link;
  dos::FindClose(rec);
  MoveFileAs(source, target, name, size, link, -1, progress);
}

}  // namespace krilmain
