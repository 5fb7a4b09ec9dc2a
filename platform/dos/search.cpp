// Find first / find next over the directory tables: DOS wildcards, the attribute mask
// rules, "." and ".." below the root, the listing in stable DOS-name order. Each search
// holds its own copy of the matching names, so a walk may change the directory it is
// searching (delete every file it finds) and nested searches never disturb each other.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>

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

// What a search needs of one entry, from the host.
struct Looked {
  bool present = false;  // false: gone since the listing
  bool ok = false;       // the followed status (false: a dangling link, seen as itself)
  uint8_t attr = 0;
  mode_t mode = 0;
  uint64_t size = 0;
  timespec mtime{};
};

// Safe from any thread: it reads only the search's directory, table and items, which stay
// unchanged while it is held.
void LookAt(const SearchState& s, int dirFd, const DirEntry& e, std::string& scratch, Looked& l) {
  scratch.clear();
  if (s.withStored && AttributesNeedPath(dirFd)) {
    scratch.assign(s.hostDir);
    if (s.hostDir != "/") scratch += '/';
    scratch += e.hostName;
  }
  struct stat st;
  l.ok = fstatat(dirFd, e.hostName.c_str(), &st, 0) == 0;
  l.present = l.ok || fstatat(dirFd, e.hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (!l.present) return;
  l.attr = AttributesOf(scratch, e.hostName, st, l.ok, dirFd, s.withStored);
  l.mode = st.st_mode;
  l.size = uint64_t(st.st_size);
  l.mtime = st.st_mtim;
}

// Searches of fewer entries than this look at each entry as they reach it.
constexpr size_t kLookaheadFrom = 4096;
// Entries a worker looks at in one go, and blocks of them held ready at most.
constexpr size_t kBlock = 256;
constexpr size_t kRing = 16;
constexpr int kLookers = 3;

}  // namespace

// A long search looks at its entries ahead of its caller, on a few threads: the status and
// the stored attributes of each entry are two system calls, the same for every entry of
// the directory, and the host answers them side by side without contention, so a large
// directory is read in about half the time, for a little more processor time. The blocks go in
// order, at most kRing blocks ahead of the one the caller reads.
struct Lookahead {
  struct Slot {
    std::atomic<int64_t> block{-1};  // the block whose looks are in it
    std::vector<Looked> looks = std::vector<Looked>(kBlock);
  };
  const SearchState& search;
  size_t from, blocks;
  std::vector<Slot> ring = std::vector<Slot>(kRing);
  std::atomic<size_t> nextBlock{0};
  std::atomic<size_t> reading{0};  // the block the caller reads
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;

  Lookahead(const SearchState& s, size_t first)
      : search(s), from(first), blocks((s.items.size() - first + kBlock - 1) / kBlock) {
    try {
      for (int i = 0; i < kLookers; ++i) threads.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
    }
  }
  ~Lookahead() {
    stop.store(true);
    reading.store(blocks + kRing);  // a worker waiting for room sees the change and the stop
    reading.notify_all();
    for (std::thread& t : threads) t.join();
  }
  bool Working() const { return !threads.empty(); }

  void Work() {
    std::string scratch;
    // A descriptor of its own: threads sharing one would all count references on it.
    int fd = openat(search.dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fd = search.dirFd;
    struct Closer {
      int fd, shared;
      ~Closer() {
        if (fd != shared) close(fd);
      }
    } closer{fd, search.dirFd};
    for (;;) {
      size_t k = nextBlock.fetch_add(1);
      if (k >= blocks) return;
      for (size_t r = reading.load(); k >= r + kRing; r = reading.load()) {
        if (stop.load()) return;
        reading.wait(r);
      }
      if (stop.load()) return;
      Slot& slot = ring[k % kRing];
      const size_t first = from + k * kBlock;
      const size_t end = std::min(search.items.size(), first + kBlock);
      for (size_t pos = first; pos < end; ++pos) {
        if (stop.load(std::memory_order_relaxed)) return;
        Looked& l = slot.looks[pos - first];
        l = Looked{};
        LookAt(search, fd, search.table->entries[search.items[pos]], scratch, l);
      }
      slot.block.store(int64_t(k), std::memory_order_release);
      slot.block.notify_all();
    }
  }

  // The look at the item at `pos` (from on, in increasing order).
  const Looked& At(size_t pos) {
    const size_t k = (pos - from) / kBlock;
    if (reading.load(std::memory_order_relaxed) != k) {
      reading.store(k);
      reading.notify_all();
    }
    Slot& slot = ring[k % kRing];
    for (int64_t b = slot.block.load(std::memory_order_acquire); b != int64_t(k);
         b = slot.block.load(std::memory_order_acquire))
      slot.block.wait(b);
    return slot.looks[(pos - from) % kBlock];
  }
};

namespace {

// Fills `rec` from the next item the mask admits; false at the end.
bool Advance(SearchState& s, SearchRec& rec) {
  while (s.next < s.items.size()) {
    const size_t pos = s.next;
    uint32_t item = s.items[s.next++];
    if (item == SearchState::kDot || item == SearchState::kDotDot) {
      struct stat st;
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
    if (!s.lookahead && s.items.size() - pos >= kLookaheadFrom) s.lookahead = new Lookahead(s, pos);
    Looked here;
    const Looked* l = &here;
    if (s.lookahead && s.lookahead->Working())
      l = &s.lookahead->At(pos);
    else
      LookAt(s, s.dirFd, e, s.scratch, here);  // a short search, or no thread could start
    if (!l->present) continue;
    if (l->attr & (kHidden | kSystem | kDirectory) & ~s.mask) continue;
    rec.attr = l->attr;
    rec.time = DosTimeOf(l->mtime);
    rec.size = l->ok && S_ISREG(l->mode) ? l->size : 0;
    rec.name = e.dosName;
    rec.link = e.type == DT_LNK;
    return true;
  }
  return false;
}

}  // namespace

SearchState::~SearchState() {
  delete lookahead;  // its threads end before the table and the descriptor go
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
