#include "fileops/tree_engine.h"

#include <string>
#include <vector>

#include "fileops/copy_engine.h"
#include "platform/dos/dos.h"
#include "state/error.h"

namespace krilmain {

namespace {

constexpr uint8_t kEveryEntry = 0x37;  // read-only, hidden, system, directory, archive

std::string WithSlash(std::string_view dir) {
  std::string path(dir);
  if (path.empty() || path.back() != '\\') path += '\\';
  return path;
}

// A directory the walks enter: not "." or "..", and not a link to a directory, which is
// handled as one entry of its own (it may point out of the tree or back into it).
bool IsSubdirectory(const dos::SearchRec& rec) {
  return (rec.attr & dos::kDirectory) && !rec.link && !rec.name.empty() && rec.name[0] != '.';
}

bool IsFileEntry(const dos::SearchRec& rec) {
  return !(rec.attr & dos::kDirectory) || rec.link;
}

// Calls `each` for every entry of dir + "*.*" in the order of the search; stops when it
// returns false.
// Passes that need only names, sizes, the directory bit, links and the read-only bit
// (from the permissions) leave the stored attributes unread: one system call less per entry.
constexpr uint8_t kHostBitsOnly = kEveryEntry | dos::kNoStoredAttributes;

// False when the directory cannot be listed (an empty one lists nothing, and is fine).
template <typename Each>
bool ForEachEntry(const std::string& dir, Each each, uint8_t mask = kEveryEntry) {
  dos::SearchRec rec;
  int err = dos::FindFirst(dir + "*.*", mask, rec);
  bool listed = err == dos::kOk || err == dos::kNoMoreFiles || err == dos::kFileNotFound;
  for (; err == dos::kOk; err = dos::FindNext(rec)) {
    if (!each(rec)) break;
  }
  dos::FindClose(rec);
  return listed;
}

}  // namespace

bool EraseEntry(std::string_view path, uint8_t attr, bool link) {
  // DOS erases only writable files; hidden and system files erase as they are, their
  // stored bits go with them. A link's attributes are those of what it points to.
  if (!link && (attr & dos::kReadOnly) &&
      dos::SetAttr(path, attr & (dos::kHidden | dos::kSystem | dos::kArchive)) != dos::kOk) {
    SetError(WriteError, path);
    return false;
  }
  if (dos::Erase(path) != dos::kOk) {
    SetError(DeleteError, path);
    return false;
  }
  return true;
}

void CountTree(std::string_view dir, TreeCounts& counts) {
  const std::string d = WithSlash(dir);
  // One pass does for a count what two passes (files, then directories) would.
  ForEachEntry(
      d,
      [&](const dos::SearchRec& rec) {
        if (IsFileEntry(rec)) {
          counts.files += 1;
          counts.bytes += static_cast<int64_t>(rec.size);
        } else if (IsSubdirectory(rec)) {
          CountTree(d + rec.name, counts);
          counts.dirs += 1;
        }
        return true;
      },
      kHostBitsOnly);
}

void DeleteTree(std::string_view dir, OpProgress& progress) {
  if (ErrorCode != kNoError) return;
  const std::string d = WithSlash(dir);
  bool subdirectories = false;
  ForEachEntry(
      d,
      [&](const dos::SearchRec& rec) {
        subdirectories |= IsSubdirectory(rec);
        if (!IsFileEntry(rec)) return true;
        Step(progress);
        if (!EraseEntry(d + rec.name, rec.attr, rec.link)) return false;
        progress.done += static_cast<int64_t>(rec.size);
        return true;
      },
      kHostBitsOnly);
  // A directory without subdirectories needs no second search.
  if (ErrorCode != kNoError || !subdirectories) return;
  ForEachEntry(
      d,
      [&](const dos::SearchRec& rec) {
        if (!IsSubdirectory(rec)) return true;
        const std::string path = d + rec.name;
        DeleteTree(path, progress);
        if (ErrorCode != kNoError) return false;
        if (dos::RmDir(path) != dos::kOk) {
          SetError(DeleteError, path);
          return false;
        }
        return true;
      },
      kHostBitsOnly);
}

namespace {

// The walk of CopyTree and MoveTree; `move` removes each source file once it is copied
// and each emptied source directory.
void CopyOrMoveTree(std::string_view source, std::string_view target, OpProgress& progress,
                    bool move) {
  if (ErrorCode != kNoError) return;
  const std::string s = WithSlash(source), t = WithSlash(target);
  bool subdirectories = false;
  // A directory that cannot be listed would arrive empty: a failure to read it, before
  // anything of it is copied or erased.
  bool listed = ForEachEntry(s, [&](const dos::SearchRec& rec) {
    if (IsSubdirectory(rec)) {
      subdirectories = true;
      if (dos::MkDir(t + rec.name) != dos::kOk) {
        SetError(MakeDirError, t + rec.name);
        return false;
      }
      return true;
    }
    if (!IsFileEntry(rec)) return true;
    // A link to a file is copied as the file it shows. A link to a directory is never
    // entered, and a dangling one shows nothing: both are made again as links with the
    // same text. A name already taken in the target keeps what is there (a move then
    // keeps the link and its source directory).
    bool asLink = rec.link && (rec.attr & dos::kDirectory);
    if (rec.link && !asLink) {
      dos::Handle probe = dos::kNoHandle;
      if (dos::Open(s + rec.name, dos::kRead, probe) == dos::kOk)
        dos::Close(probe);
      else
        asLink = true;
    }
    if (asLink) {
      int err = dos::CopyLink(s + rec.name, t + rec.name);
      // A file system without links (FAT) cannot carry it: left where it is, as is a
      // name already taken.
      if (err == dos::kFileExists || err == dos::kInvalidFunction) return true;
      if (err != dos::kOk) {
        SetError(WriteError, t + rec.name);
        return false;
      }
      if (move && dos::Erase(s + rec.name) != dos::kOk) {
        SetError(DeleteError, s + rec.name);
        return false;
      }
      // The count took the link as one entry of its listed size.
      progress.done += static_cast<int64_t>(rec.size);
      Step(progress);
      return true;
    }
    if (move)
      MoveFileAs(s, t, rec.name, static_cast<int64_t>(rec.size), rec.link, rec.attr, progress);
    else
      CopyFileKnown(s, t, rec.name, rec.attr, true, progress);
    return ErrorCode == kNoError;
  });
  if (!listed) SetError(ReadError, std::string_view(s).substr(0, s.size() - 1));
  if (ErrorCode != kNoError || !subdirectories) return;
  ForEachEntry(
      s,
      [&](const dos::SearchRec& rec) {
        if (!IsSubdirectory(rec)) return true;
        CopyOrMoveTree(s + rec.name, t + rec.name, progress, move);
        if (ErrorCode != kNoError) return false;
        if (move && dos::RmDir(s + rec.name) != dos::kOk) {
          SetError(DeleteError, s + rec.name);
          return false;
        }
        return true;
      },
      kHostBitsOnly);
}

}  // namespace

void CopyTree(std::string_view source, std::string_view target, OpProgress& progress) {
  CopyOrMoveTree(source, target, progress, false);
}

void MoveTree(std::string_view source, std::string_view target, OpProgress& progress) {
  CopyOrMoveTree(source, target, progress, true);
}

namespace {

std::string WithoutSlash(std::string_view path) {
  std::string p(path);
  if (p.size() > 3 && p.back() == '\\') p.pop_back();
  return p;
}

}  // namespace

bool InsideTree(std::string_view dir, std::string_view tree) {
  dos::FileId top;
  std::vector<dos::FileId> chain;
  if (dos::GetFileId(WithoutSlash(tree), top) != dos::kOk) return false;
  if (dos::GetDirectoryChain(WithoutSlash(dir), chain) != dos::kOk) return false;
  for (const dos::FileId& id : chain)
    if (id == top) return true;
  return false;
}

}  // namespace krilmain
