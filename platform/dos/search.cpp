// Find first / find next over the directory tables: DOS wildcards, the attribute mask
// rules, "." and ".." below the root, the listing in stable DOS-name order. Each search
// holds its own copy of the matching names, so a walk may change the directory it is
// searching (delete every file it finds) and nested searches never disturb each other.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos.h"
#include "platform/dos/internal.h"

namespace dos {

struct SearchState {
  struct Item {
    std::string dosName, hostName;
    uint8_t type;
    bool dotEntry;  // "." or "..": its host path is hostName itself
  };
  std::string hostDir;
  int dirFd = -1;
  std::vector<Item> items;
  size_t next = 0;
  uint8_t mask = 0;
  bool withStored = true;
  std::string scratch;  // host path of the entry being read

  ~SearchState() {
    if (dirFd >= 0) close(dirFd);
  }
};

namespace {

using namespace detail;

std::string ParentHost(const std::string& dir) {
  size_t slash = dir.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : dir.substr(0, slash);
}

// Fills `rec` from the next item the mask admits; false at the end.
bool Advance(SearchState& s, SearchRec& rec) {
  while (s.next < s.items.size()) {
    const SearchState::Item& it = s.items[s.next++];
    struct stat st;
    bool ok;
    const std::string* path;
    if (it.dotEntry) {
      path = &it.hostName;
      ok = stat(path->c_str(), &st) == 0;
      if (!ok) continue;
    } else {
      s.scratch.assign(s.hostDir);
      if (s.hostDir != "/") s.scratch += '/';
      s.scratch += it.hostName;
      path = &s.scratch;
      ok = fstatat(s.dirFd, it.hostName.c_str(), &st, 0) == 0;
      if (!ok && fstatat(s.dirFd, it.hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        continue;  // gone since the listing
    }
    uint8_t attr = it.dotEntry ? uint8_t(kDirectory)
                               : AttributesOf(*path, it.hostName, st, ok, s.dirFd, s.withStored);
    if (attr & (kHidden | kSystem | kDirectory) & ~s.mask) continue;
    rec.attr = attr;
    rec.time = DosTimeOf(st.st_mtim);
    rec.size = ok && S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
    rec.name = it.dosName;
    rec.link = it.type == DT_LNK;
    return true;
  }
  return false;
}

}  // namespace

int FindFirst(std::string_view pattern, uint8_t attr, SearchRec& rec) {
  rec.state.reset();
  Resolved r;
  int err = Resolve(pattern, r, true);
  if (err) return err;
  if (attr == kVolumeId) return kNoMoreFiles;
  if (r.parts.empty()) return kNoMoreFiles;
  bool wild = HasWildcards(r.lastDos);
  DirTable* t = GetDirTable(r.hostDir, err);
  if (!t) return FromErrno(err, kPathNotFound);

  auto s = std::make_shared<SearchState>();
  s->hostDir = r.hostDir;
  constexpr uint8_t kTakesAll = kHidden | kSystem | kDirectory;
  s->withStored = !(attr & kNoStoredAttributes) || (attr & kTakesAll) != kTakesAll;
  s->mask = attr & ~kNoStoredAttributes;
  if (wild) {
    if (r.parts.size() > 1) {
      for (const char* dot : {".", ".."})
        if (WildMatch(r.lastDos, dot))
          s->items.push_back({dot, dot[1] ? ParentHost(r.hostDir) : r.hostDir, DT_DIR, true});
    }
    s->items.reserve(t->entries.size() + 2);
    for (uint32_t i : t->Order()) {
      const DirEntry& e = t->entries[i];
      if (WildMatch(r.lastDos, e.dosName))
        s->items.push_back({e.dosName, e.hostName, e.type, false});
    }
  } else if (r.exists) {
    const DirEntry* e = t->FindHost(r.hostName);
    s->items.push_back({r.parts.back(), r.hostName, e ? e->type : uint8_t(DT_UNKNOWN), false});
  }
  s->dirFd = open(r.hostDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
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
  const SearchState::Item& it = s->items[s->next - 1];
  name.id = it.dotEntry ? it.dosName : it.hostName;
  name.text = DisplayText(name.id);
  return kOk;
}

}  // namespace dos
