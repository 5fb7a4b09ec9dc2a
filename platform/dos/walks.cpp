// Calls for tree walks: on the entry a search delivered last, by the search's own
// directory descriptor, and holds of the directories a walk works in.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos.h"
#include "platform/dos/drive.h"
#include "platform/dos/internal.h"

namespace dos {

// Each state stands for one hold: HoldDir takes it and the destructor gives it back, so hostDir
// must stay unchanged in between. Copies that share the state share that single hold.
struct DirHoldState {
  std::string hostDir;
  ~DirHoldState() { detail::ReleaseDirectory(hostDir); }
};

using namespace detail;

// The search's next is one past the item delivered last, so with next at 3 the entry is items[2],
// itself an index into the table; at 0 nothing was delivered yet. The pointer is good only while
// the search state keeps its table.
const DirEntry* FoundEntry(const SearchRec& rec, int& err) {
  const SearchState* s = rec.state.get();
  if (!s || s->next == 0) {
    err = kNoMoreFiles;
    return nullptr;
  }
  uint32_t item = s->items[s->next - 1];
  if (item == SearchState::kDot || item == SearchState::kDotDot) {
    err = kAccessDenied;
    return nullptr;
  }
  err = kOk;
  return &s->table->entries[item];
}

int OpenFound(const SearchRec& rec, int mode, Handle& handle) {
  handle = kNoHandle;
  if (mode < kRead || mode > kReadWrite) return kInvalidFunction;
  int err;
  const DirEntry* e = FoundEntry(rec, err);
  if (!e) return err;
  const SearchState& s = *rec.state;
  // O_NONBLOCK keeps a FIFO with no writer from stalling the open, and O_NOCTTY keeps a terminal
  // from becoming the controlling one.
  int flags = (mode == kRead    ? O_RDONLY
               : mode == kWrite ? O_WRONLY
                                : O_RDWR) |
              O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = openat(s.dirFd, e->hostName.c_str(), flags);
  if (fd < 0) return FromErrno(errno, kFileNotFound);
  if (mode != kRead) {
    struct stat st;
    // A missing owner write bit counts as the read-only attribute. The open alone does not enforce
    // it, since root may open such a file for writing.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR)) {
      close(fd);
      return kAccessDenied;
    }
  }
  return AdoptDescriptor(fd, mode, s.drive, handle);
}

int EraseFound(const SearchRec& rec) {
  int err;
  const DirEntry* e = FoundEntry(rec, err);
  if (!e) return err;
  // The search's own look at the entry tells its kind: a link goes, never its target.
  if (!rec.link && ((rec.attr & kDirectory) || (rec.attr & kReadOnly))) return kAccessDenied;
  const SearchState& s = *rec.state;
  if (unlinkat(s.dirFd, e->hostName.c_str(), 0) != 0) return FromErrno(errno, kFileNotFound);
  DropTable(s.hostDir, e->type == DT_REG);
  return kOk;
}

int RmDirFound(const SearchRec& rec) {
  int err;
  const DirEntry* e = FoundEntry(rec, err);
  if (!e) return err;
  const SearchState& s = *rec.state;
  // Searches started by FindFirstBelow have named false and end here; the current directory check
  // below needs dosDir, which they do not set.
  if (!s.named) return kAccessDenied;
  if (rec.link || !(rec.attr & kDirectory)) return kPathNotFound;
  if (s.dosDir + "\\" + e->dosName == CurDirText(s.drive)) return kCurrentDirectory;
  // A directory that still has entries may be reported as EEXIST or ENOTEMPTY, depending on the
  // file system.
  if (unlinkat(s.dirFd, e->hostName.c_str(), AT_REMOVEDIR) != 0)
    return errno == EEXIST || errno == ENOTEMPTY ? kAccessDenied : FromErrno(errno, kPathNotFound);
  std::string removed = s.hostDir == "/" ? "/" + e->hostName : s.hostDir + "/" + e->hostName;
  DropTable(s.hostDir, false);
  ForgetDir(removed);
  return kOk;
}

int SetAttrFound(SearchRec& rec, uint8_t attr) {
  int err;
  const DirEntry* e = FoundEntry(rec, err);
  if (!e) return err;
  const SearchState& s = *rec.state;
  if (!s.named) return kAccessDenied;
  // Filled from the listed entry instead of by Resolve. The one name in parts matters, as an empty
  // parts stands for a path without a last name.
  Resolved r;
  r.drive = s.drive;
  r.hostDir = s.hostDir;
  r.hostName = e->hostName;
  r.exists = true;
  r.type = e->type;
  r.parts.push_back(e->dosName);
  err = SetAttrResolved(r, attr);
  if (err == kOk) {
    // The directory and volume bits come from the record, whatever the caller passes: a directory
    // given kReadOnly ends as kDirectory | kReadOnly.
    uint8_t kept = rec.attr & (kDirectory | kVolumeId);
    rec.attr = uint8_t(kept | (attr & ~(kDirectory | kVolumeId)));
    if (e->hostName[0] == '.') rec.attr |= kHidden;  // a dot name stays hidden
  }
  return err;
}

// The parent must not be passed as rec too, because rec loses its state before parent is read. The
// state is set again only once a first entry is found, so a failed call leaves rec without a
// search.
int FindFirstBelow(const SearchRec& parent, uint8_t attr, SearchRec& rec) {
  rec.state.reset();
  int err;
  const DirEntry* e = FoundEntry(parent, err);
  if (!e) return err == kAccessDenied ? kPathNotFound : err;
  if (parent.link || !(parent.attr & kDirectory)) return kPathNotFound;
  const SearchState& p = *parent.state;
  std::string hostDir = p.hostDir == "/" ? "/" + e->hostName : p.hostDir + "/" + e->hostName;
  if (int refused = DriveAt(p.drive).ListingError(hostDir))
    return FromErrno(refused, kPathNotFound);
  // O_NOFOLLOW refuses an entry that became a link after it was listed.
  int fd = openat(p.dirFd, e->hostName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return FromErrno(errno, kPathNotFound);
  int error = 0;
  std::shared_ptr<DirTable> t = ListUnnamed(fd, error);
  if (!t) {
    close(fd);
    return FromErrno(error, kPathNotFound);
  }
  auto s = std::make_shared<SearchState>(std::move(t));
  s->ownFd = s->dirFd = fd;
  s->hostDir = std::move(hostDir);
  s->drive = p.drive;
  s->named = false;
  constexpr uint8_t kTakesAll = kHidden | kSystem | kDirectory;
  // Stored attributes are left out only if the caller asks for that and also takes hidden, system
  // and directory entries; kNoStoredAttributes with just kHidden still sets withStored.
  s->withStored = !(attr & kNoStoredAttributes) || (attr & kTakesAll) != kTakesAll;
  s->mask = attr & ~kNoStoredAttributes;
  s->items.resize(s->table->entries.size());
  for (size_t i = 0; i < s->items.size(); ++i) s->items[i] = uint32_t(i);
  if (!AdvanceSearch(*s, rec)) return kNoMoreFiles;
  rec.state = std::move(s);
  return kOk;
}

int HoldDir(std::string_view dir, DirHold& hold) {
  // An earlier hold in the same object is dropped first, even if the new one then fails.
  hold.state.reset();
  std::string pattern(dir);
  // The wildcard makes Resolve take all of dir as the directory: "C:\WORK" becomes "C:\WORK\*".
  // "C:" becomes "C:*", as a backslash there would turn the drive's current directory into its
  // root.
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/' && pattern.back() != ':')
    pattern += '\\';
  pattern += '*';
  Resolved r;
  int err = Resolve(pattern, r, true);
  if (err) return err == kFileNotFound ? kPathNotFound : err;
  auto state = std::make_shared<DirHoldState>();
  state->hostDir = r.hostDir;
  HoldDirectory(state->hostDir);
  hold.state = std::move(state);
  return kOk;
}

void ReleaseDir(DirHold& hold) {
  hold.state.reset();
}

}  // namespace dos
