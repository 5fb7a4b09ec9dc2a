// Find first / find next over the directory tables: DOS wildcards, the attribute mask
// rules, "." and ".." below the root, the listing in stable DOS-name order. Each search
// holds its own copy of the matching names, so a walk may change the directory it is
// searching (delete every file it finds) and nested searches never disturb each other.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos.h"
#include "platform/dos/drive.h"
#include "platform/dos/internal.h"

namespace dos {

namespace {

using namespace detail;

std::string ParentHost(const std::string& dir) {
  size_t slash = dir.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : dir.substr(0, slash);
}

// The status of `name` in `dirFd` as stat gives it (the link itself when not `follow`),
// and whether the host keeps it from being erased (immutable or append-only): one statx,
// the same one call a stat is.
bool StatEntry(int dirFd, const char* name, bool follow, struct stat& st, bool& kept) {
  struct statx x;
  if (statx(dirFd, name, follow ? 0 : AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &x) != 0)
    return false;
  st = {};
  st.st_dev = makedev(x.stx_dev_major, x.stx_dev_minor);
  st.st_ino = x.stx_ino;
  st.st_mode = x.stx_mode;
  st.st_nlink = x.stx_nlink;
  st.st_uid = x.stx_uid;
  st.st_gid = x.stx_gid;
  st.st_rdev = makedev(x.stx_rdev_major, x.stx_rdev_minor);
  st.st_size = off_t(x.stx_size);
  st.st_blksize = blksize_t(x.stx_blksize);
  st.st_blocks = blkcnt_t(x.stx_blocks);
  st.st_atim = {time_t(x.stx_atime.tv_sec), long(x.stx_atime.tv_nsec)};
  st.st_mtim = {time_t(x.stx_mtime.tv_sec), long(x.stx_mtime.tv_nsec)};
  st.st_ctim = {time_t(x.stx_ctime.tv_sec), long(x.stx_ctime.tv_nsec)};
  constexpr uint64_t kKeeps = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
  kept = (x.stx_attributes & x.stx_attributes_mask & kKeeps) != 0;
  return true;
}

// Fills `rec` from the next item the mask admits; false at the end.
bool Advance(SearchState& s, SearchRec& rec) {
  while (s.next < s.items.size()) {
    uint32_t item = s.items[s.next++];
    struct stat st;
    if (item == SearchState::kDot || item == SearchState::kDotDot) {
      bool dot = item == SearchState::kDot;
      if (stat((dot ? s.hostDir : ParentHost(s.hostDir)).c_str(), &st) != 0) continue;
      if (kDirectory & ~s.mask) continue;
      rec.attr = kDirectory;
      rec.time = DosTimeOf(st.st_mtim);
      rec.size = 0;
      rec.name = dot ? "." : "..";
      rec.link = false;
      return true;
    }
    const DirEntry& e = s.table->entries[item];
    s.scratch.clear();
    if (s.withStored && AttributesNeedPath(s.dirFd)) {
      s.scratch.assign(s.hostDir);
      if (s.hostDir != "/") s.scratch += '/';
      s.scratch += e.hostName;
    }
    bool kept = false;
    bool ok = StatEntry(s.dirFd, e.hostName.c_str(), true, st, kept);
    if (!ok && !StatEntry(s.dirFd, e.hostName.c_str(), false, st, kept))
      continue;  // gone since the listing
    uint8_t attr = AttributesOf(s.scratch, e.hostName, st, ok, s.dirFd, s.withStored);
    if (attr & (kHidden | kSystem | kDirectory) & ~s.mask) continue;
    rec.attr = attr;
    rec.time = DosTimeOf(st.st_mtim);
    rec.size = ok && S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
    rec.name = e.dosName;
    rec.link = e.type == DT_LNK;
    s.foundOwner = st.st_uid;
    s.foundKept = kept && e.type != DT_LNK;  // what a link's target keeps is not the link's
    return true;
  }
  return false;
}

}  // namespace

SearchState::~SearchState() {
  --table->searchRefs;
  if (ownFd >= 0) close(ownFd);
}

bool AdvanceSearch(SearchState& s, SearchRec& rec) {
  return Advance(s, rec);
}

int FindFirst(std::string_view pattern, uint8_t attr, SearchRec& rec) {
  rec.state.reset();
  Resolved r;
  int err = Resolve(pattern, r, true);
  if (err) return err;
  if (attr == kVolumeId) return kNoMoreFiles;
  if (r.parts.empty()) return kNoMoreFiles;
  bool wild = HasWildcards(r.lastDos);
  DirTable* t = r.table;
  if (!t) return kPathNotFound;
  if (int refused = DriveAt(r.drive).ListingError(r.hostDir))
    return FromErrno(refused, kPathNotFound);

  auto s = std::make_shared<SearchState>(t->shared_from_this());
  s->hostDir = r.hostDir;
  constexpr uint8_t kTakesAll = kHidden | kSystem | kDirectory;
  s->withStored = !(attr & kNoStoredAttributes) || (attr & kTakesAll) != kTakesAll;
  s->mask = attr & ~kNoStoredAttributes;
  if (wild) {
    if (r.parts.size() > 1) {
      if (WildMatch(r.lastDos, ".")) s->items.push_back(SearchState::kDot);
      if (WildMatch(r.lastDos, "..")) s->items.push_back(SearchState::kDotDot);
    }
    const std::vector<uint32_t>& order = t->Order();
    if (r.lastDos == "*.*") {
      s->items.insert(s->items.end(), order.begin(), order.end());
    } else {
      for (uint32_t i : order)
        if (WildMatch(r.lastDos, t->entries[i].dosName)) s->items.push_back(i);
    }
  } else if (r.exists) {
    const DirEntry* e = t->FindHost(r.hostName);
    if (e) s->items.push_back(uint32_t(e - t->entries.data()));
  }
  s->drive = r.drive;
  for (size_t i = 0; i + 1 < r.parts.size(); ++i) s->dosDir += "\\" + r.parts[i];
  s->dirFd = t->Descriptor(r.hostDir);
  if (s->dirFd < 0) return FromErrno(errno, kPathNotFound);
  if (!Advance(*s, rec)) return wild ? kNoMoreFiles : kFileNotFound;
  rec.state = std::move(s);
  return kOk;
}

int FindNext(SearchRec& rec) {
  if (!rec.state) return kNoMoreFiles;
  if (!Advance(*rec.state, rec)) {
    rec.state.reset();
    return kNoMoreFiles;
  }
  return kOk;
}

void FindClose(SearchRec& rec) {
  rec.state.reset();
}

int GetLongName(const SearchRec& rec, LongName& name) {
  name = LongName{};
  const SearchState* s = rec.state.get();
  if (!s || s->next == 0) return kNoMoreFiles;
  uint32_t item = s->items[s->next - 1];
  name.id = item == SearchState::kDot      ? "."
            : item == SearchState::kDotDot ? ".."
                                           : s->table->entries[item].hostName;
  name.text = DisplayText(name.id);
  return kOk;
}

}  // namespace dos
