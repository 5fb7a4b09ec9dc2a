// Directory tables: the listing of a host directory with the DOS name of every entry,
// cached per directory and checked against the directory's inode and modification time,
// so a walk or a panel resolves names without listing the directory again.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <map>
#include <unordered_set>

#include "platform/dos/internal.h"

namespace dos::detail {
namespace {

// The cache holds at most this many tables, and about kCacheBytes of them. The tables
// searches and walks hold stay whatever they cost: dropping one would free nothing, and
// its directory would be listed again.
constexpr size_t kMaxTables = 512;
// File systems stamp directories with a coarse clock: a change in the same tick as the
// listing leaves the time unchanged, so a table that young is listed again when used.
// Our own changes update a table in place and make it trusted again, so a copy into a
// new directory never lists that directory once per file.
constexpr int64_t kRacyNanos = 50'000'000;

// Never destroyed: tearing down big tables at exit would only cost time.
auto& g_tables = *new std::unordered_map<std::string, std::shared_ptr<DirTable>>;
uint64_t g_useClock = 0;
uint64_t g_generation = 0;

// The tables whose aliases and ".EXE" views creation gives back (a file created under such
// a name gets the host name behind it), most recently listed first. The newest is kept
// whatever its size, the ones after it while they hold no more than kGiverBytes in all,
// so a walk over millions of aliased names holds a bounded part of them, while a name a
// recent listing gave is still known.
constexpr size_t kMaxGivers = 64;
constexpr size_t kGiverBytes = size_t(1) << 20;
auto& g_givers = *new std::deque<std::shared_ptr<DirTable>>;

void MakeGiver(DirTable& t) {
  t.gives = true;
  if (t.giver) {
    if (g_givers.front().get() == &t) return;
    g_givers.erase(std::find_if(g_givers.begin(), g_givers.end(),
                                [&](const auto& g) { return g.get() == &t; }));
  }
  t.giver = true;
  g_givers.push_front(t.shared_from_this());
  size_t bytes = 0;
  auto it = g_givers.begin() + 1;
  for (; it != g_givers.end() && size_t(it - g_givers.begin()) < kMaxGivers; ++it) {
    bytes += (*it)->Bytes();
    if (bytes > kGiverBytes) break;
  }
  for (auto j = it; j != g_givers.end(); ++j) (*j)->giver = false;
  g_givers.erase(it, g_givers.end());
}

// Bytes a string holds outside itself: libstdc++ keeps up to 15 characters inside.
size_t OutsideBytes(const std::string& s) {
  return s.capacity() > 15 ? s.capacity() + 1 : 0;
}

size_t NameBytes(const DirEntry& e) {
  return OutsideBytes(e.hostName) + OutsideBytes(e.dosName);
}

// A record of getdents64.
struct Dirent64 {
  uint64_t ino;
  int64_t off;
  unsigned short reclen;
  unsigned char type;
  char name[1];
};

// Directories walks hold (HoldDir): their tables are trusted without a look at the
// directory, and our own changes there are not stamped one by one; a directory we changed
// is dropped from the cache, once, when its last hold goes.
struct Hold {
  int count = 0;
  bool changed = false;
};
auto& g_holds = *new std::unordered_map<std::string, Hold>;

// True when the directory is held; notes our change of it.
bool HeldChange(const std::string& hostDir) {
  auto it = g_holds.find(hostDir);
  if (it == g_holds.end()) return false;
  it->second.changed = true;
  return true;
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

int64_t Nanos(const timespec& t) {
  return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

bool IsRacy(const timespec& mtime) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return Nanos(now) - Nanos(mtime) < kRacyNanos;
}

bool HasExtension(std::string_view host) {
  size_t lead = host.find_first_not_of('.');
  return lead != std::string_view::npos && host.find('.', lead) != std::string_view::npos;
}

// The DOS name an entry has when no other entry competes for it; empty when it needs an
// alias.
std::string ShortCandidate(const DirEntry& e) {
  if (e.hostName.size() > 12) return {};  // longer than any 8.3 name
  for (char c : e.hostName)
    if (uint8_t(c) >= 0x80) return {};
  std::string up = Upper(e.hostName);
  if (e.exeView) up += ".EXE";
  return IsShortName(up) ? up : std::string();
}

// Fills type and the ".EXE" view; a link takes both from its target.
void Classify(int dirFd, DirEntry& e, unsigned char dtype) {
  e.type = dtype;
  bool needStat =
      dtype == DT_UNKNOWN || dtype == DT_LNK || (dtype == DT_REG && !HasExtension(e.hostName));
  if (!needStat) return;
  struct stat st;
  if (dtype == DT_UNKNOWN) {
    if (fstatat(dirFd, e.hostName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    e.type = S_ISLNK(st.st_mode)   ? DT_LNK
             : S_ISDIR(st.st_mode) ? DT_DIR
             : S_ISREG(st.st_mode) ? DT_REG
                                   : DT_FIFO;
    if (e.type != DT_LNK && e.type != DT_REG) return;
  }
  if (fstatat(dirFd, e.hostName.c_str(), &st, 0) != 0) return;
  e.exeView = S_ISREG(st.st_mode) && (st.st_mode & 0111) && !HasExtension(e.hostName);
}

// First eight bytes of a name, big-endian, so most comparisons of a sort are one integer
// comparison.
uint64_t Prefix(std::string_view name) {
  uint64_t key = 0;
  for (size_t i = 0; i < 8; ++i) key = key << 8 | (i < name.size() ? uint8_t(name[i]) : 0);
  return key;
}

struct Keyed {
  uint64_t prefix;
  uint32_t index;
};

template <typename NameOf>
void SortByName(std::vector<Keyed>& v, NameOf nameOf) {
  std::sort(v.begin(), v.end(), [&](const Keyed& a, const Keyed& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return nameOf(a.index) < nameOf(b.index);
  });
}

// Gives every entry its DOS name: 8.3 names first (among case twins the one already in
// upper case, else the bytewise smallest), then aliases in bytewise order of host names.
// Sorting the names finds the twins and gives the listing order in one step.
void AssignNames(DirTable& t) {
  size_t n = t.entries.size();
  auto dosName = [&](uint32_t i) -> const std::string& { return t.entries[i].dosName; };
  bool gives = false;
  std::vector<Keyed> keyed;
  keyed.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    DirEntry& e = t.entries[i];
    e.dosName = ShortCandidate(e);
    if (!e.dosName.empty()) keyed.push_back({Prefix(e.dosName), uint32_t(i)});
  }
  SortByName(keyed, dosName);
  std::vector<uint32_t> order;
  order.reserve(n);
  for (size_t k = 0; k < keyed.size();) {
    size_t end = k + 1;
    while (end < keyed.size() && dosName(keyed[end].index) == dosName(keyed[k].index)) ++end;
    uint32_t best = keyed[k].index;
    for (size_t j = k + 1; j < end; ++j) {
      const DirEntry& a = t.entries[best];
      const DirEntry& b = t.entries[keyed[j].index];
      bool aUpper = Upper(a.hostName) == a.hostName, bUpper = Upper(b.hostName) == b.hostName;
      if ((bUpper && !aUpper) || (bUpper == aUpper && b.hostName < a.hostName))
        best = keyed[j].index;
    }
    for (size_t j = k; j < end; ++j)
      if (keyed[j].index != best) t.entries[keyed[j].index].dosName.clear();
    gives |= t.entries[best].exeView;
    order.push_back(best);
    k = end;
  }
  keyed = std::vector<Keyed>();
  std::vector<Keyed> aliased;
  aliased.reserve(n - order.size());
  for (size_t i = 0; i < n; ++i) {
    DirEntry& e = t.entries[i];
    if (!e.dosName.empty()) continue;
    e.dosName = AliasName(MakeAliasBase(e.hostName), 1, e.exeView);
    aliased.push_back({Prefix(e.dosName), uint32_t(i)});
  }
  if (!aliased.empty()) {
    gives = true;
    auto isReal = [&](const std::string& name) {
      auto it = std::lower_bound(order.begin(), order.end(), name,
                                 [&](uint32_t i, const std::string& v) { return dosName(i) < v; });
      return it != order.end() && dosName(*it) == name;
    };
    // Nearly every alias is its host name's first one, unique in the directory. The rest
    // (two host names with one first alias, or an alias an 8.3 name holds) take the first
    // free number in bytewise order of their host names.
    SortByName(aliased, dosName);
    std::vector<uint32_t> numbered;
    for (size_t k = 0; k < aliased.size();) {
      size_t end = k + 1;
      while (end < aliased.size() && dosName(aliased[end].index) == dosName(aliased[k].index))
        ++end;
      if (end - k > 1 || isReal(dosName(aliased[k].index)))
        for (size_t j = k; j < end; ++j) numbered.push_back(aliased[j].index);
      k = end;
    }
    if (!numbered.empty()) {
      // Within a group the numbers go in bytewise order of host names, each the first one
      // no 8.3 name holds. Only numbers from 10 up (the stem cut to five characters) can
      // meet another group's: those are given last, in bytewise order of host names.
      std::vector<Keyed> byGroup;
      byGroup.reserve(numbered.size());
      for (uint32_t i : numbered) byGroup.push_back({Prefix(dosName(i)), i});
      std::sort(byGroup.begin(), byGroup.end(), [&](const Keyed& a, const Keyed& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        const DirEntry &x = t.entries[a.index], &y = t.entries[b.index];
        if (x.dosName != y.dosName) return x.dosName < y.dosName;
        return x.hostName < y.hostName;
      });
      for (size_t i = 0; i < byGroup.size(); ++i) numbered[i] = byGroup[i].index;
      byGroup = std::vector<Keyed>();
      std::vector<uint32_t> late;
      for (size_t k = 0; k < numbered.size();) {
        size_t end = k + 1;
        while (end < numbered.size() && dosName(numbered[end]) == dosName(numbered[k])) ++end;
        const DirEntry& first = t.entries[numbered[k]];
        AliasBase base = MakeAliasBase(first.hostName);
        int number = 1;
        for (size_t j = k; j < end; ++j) {
          DirEntry& e = t.entries[numbered[j]];
          std::string name;
          for (; number < 10; ++number) {
            name = AliasName(base, number, first.exeView);
            if (!isReal(name)) break;
          }
          if (number < 10) {
            e.dosName = std::move(name);
            ++number;
          } else {
            late.push_back(numbered[j]);
          }
        }
        k = end;
      }
      std::sort(late.begin(), late.end(), [&](uint32_t a, uint32_t b) {
        return t.entries[a].hostName < t.entries[b].hostName;
      });
      std::unordered_set<std::string> taken;
      for (uint32_t i : late) {
        DirEntry& e = t.entries[i];
        AliasBase base = MakeAliasBase(e.hostName);
        for (int k = 10;; ++k) {
          std::string name = AliasName(base, k, e.exeView);
          if (!isReal(name) && taken.insert(name).second) {
            e.dosName = std::move(name);
            break;
          }
        }
      }
      // The numbered names leave their places: the rest keep their order, the numbered
      // ones are sorted again and merged back.
      std::vector<bool> moved(n, false);
      for (uint32_t i : numbered) moved[i] = true;
      std::vector<Keyed> renamed;
      renamed.reserve(numbered.size());
      size_t kept = 0;
      for (const Keyed& a : aliased)
        if (moved[a.index])
          renamed.push_back({Prefix(dosName(a.index)), a.index});
        else
          aliased[kept++] = a;
      aliased.resize(kept);
      SortByName(renamed, dosName);
      aliased.insert(aliased.end(), renamed.begin(), renamed.end());
      renamed = std::vector<Keyed>();
      std::inplace_merge(aliased.begin(), aliased.begin() + long(kept), aliased.end(),
                         [&](const Keyed& a, const Keyed& b) {
                           if (a.prefix != b.prefix) return a.prefix < b.prefix;
                           return dosName(a.index) < dosName(b.index);
                         });
    }
    std::vector<uint32_t> merged;
    merged.reserve(n);
    size_t a = 0, b = 0;
    while (a < order.size() || b < aliased.size()) {
      bool fromOrder = b == aliased.size() ||
                       (a < order.size() && dosName(order[a]) < dosName(aliased[b].index));
      merged.push_back(fromOrder ? order[a++] : aliased[b++].index);
    }
    order.swap(merged);
  }
  t.Changed();
  t.SetOrder(std::move(order));
  if (gives) MakeGiver(t);
}

// Tables that keep their directory open, for the searches and walks over them; beyond
// this many the least recently used ones not searched close theirs.
constexpr int kMaxOpenTables = 64;
int g_openTables = 0;

void KeepDescriptor(DirTable& t, int fd) {
  if (g_openTables >= kMaxOpenTables) {
    DirTable* oldest = nullptr;
    for (auto& [dir, other] : g_tables)
      if (other->fd >= 0 && other->searchRefs == 0 && (!oldest || other->lastUse < oldest->lastUse))
        oldest = other.get();
    if (oldest) oldest->CloseDescriptor();
  }
  t.fd = fd;
  ++g_openTables;
}

// Reads the entries of an open directory into t; false with `error` (errno) set. named:
// each entry's type and ".EXE" view, for the DOS names; else only its type.
bool ReadEntries(int fd, DirTable& t, bool named, int& error) {
  // The directory is read with getdents64 itself, so its descriptor stays open for the
  // searches of the table.
  static thread_local std::vector<char> buffer(64 * 1024);
  for (;;) {
    long n = syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      return false;
    }
    if (n == 0) return true;
    for (long off = 0; off < n;) {
      auto* de = reinterpret_cast<const Dirent64*>(buffer.data() + off);
      off += de->reclen;
      const char* name = de->name;
      if (name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2]))) continue;
      DirEntry e;
      e.hostName = name;
      if (named || de->type == DT_UNKNOWN)
        Classify(fd, e, de->type);
      else
        e.type = de->type;
      t.entries.push_back(std::move(e));
    }
  }
}

std::shared_ptr<DirTable> Build(const std::string& hostDir, int& error) {
  int fd = open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  auto t = std::make_shared<DirTable>();
  struct stat st;
  fstat(fd, &st);
  t->device = st.st_dev;
  t->inode = st.st_ino;
  t->mtime = st.st_mtim;
  t->racy = IsRacy(st.st_mtim);
  if (!ReadEntries(fd, *t, true, error)) {
    close(fd);
    return nullptr;
  }
  KeepDescriptor(*t, fd);
  AssignNames(*t);
  for (const DirEntry& e : t->entries) t->nameBytes += NameBytes(e);
  return t;
}

// Makes room for a new table of `incoming` bytes: beyond the bounds, the least recently
// used tables go, down to three quarters of the bounds, so a walk trims the cache once
// every so many directories and not at each. The kKeptTables most recently used stay
// whatever their size: a walk comes back to its parent directories for each directory
// it enters, and listing a big one again for each would cost far more than it holds.
constexpr size_t kKeptTables = 8;

void MakeRoom(size_t incoming) {
  size_t total = incoming + CachedBytes();
  if (g_tables.size() < kMaxTables && total <= kCacheBytes) return;
  using Slot = std::remove_reference_t<decltype(g_tables)>::iterator;
  std::vector<Slot> byUse;
  byUse.reserve(g_tables.size());
  for (auto it = g_tables.begin(); it != g_tables.end(); ++it) byUse.push_back(it);
  std::sort(byUse.begin(), byUse.end(),
            [](Slot a, Slot b) { return a->second->lastUse < b->second->lastUse; });
  size_t count = g_tables.size() + 1;
  size_t evictable = byUse.size() > kKeptTables ? byUse.size() - kKeptTables : 0;
  for (size_t i = 0; i < evictable; ++i) {
    if (count <= kMaxTables * 3 / 4 && total <= kCacheBytes * 3 / 4) break;
    Slot it = byUse[i];
    if (it->second->searchRefs > 0 || g_holds.count(it->first)) continue;
    total -= it->second->Bytes();
    --count;
    g_tables.erase(it);
  }
}

DirTable* Cached(const std::string& hostDir) {
  auto it = g_tables.find(hostDir);
  return it == g_tables.end() ? nullptr : it->second.get();
}

// The cached table of a directory for our own change: a table searches hold stays as
// they saw it, and the cache goes on with a copy.
DirTable* ForChange(const std::string& hostDir) {
  auto it = g_tables.find(hostDir);
  if (it == g_tables.end()) return nullptr;
  if (it->second->searchRefs > 0) it->second = it->second->Copy();
  return it->second.get();
}

void RefreshStamp(const std::string& hostDir, DirTable& t) {
  if (HeldChange(hostDir)) return;
  struct stat st;
  if (stat(hostDir.c_str(), &st) != 0 || st.st_ino != t.inode || st.st_dev != t.device) {
    ForgetDir(hostDir);
    return;
  }
  t.mtime = st.st_mtim;
  t.racy = false;
}

}  // namespace

namespace {

// The key of a name in an index: upper-cased for kUpperHost.
size_t KeyHash(DirTable::By by, std::string_view name) {
  if (by != DirTable::kUpperHost) return std::hash<std::string_view>{}(name);
  uint64_t h = 14695981039346656037ull;  // FNV-1a over the upper-cased bytes
  for (char c : name) h = (h ^ UpperChar(uint8_t(c))) * 1099511628211ull;
  return size_t(h ^ h >> 29);
}

bool KeyMatches(DirTable::By by, const DirEntry& e, std::string_view key) {
  if (by == DirTable::kDos) return e.dosName == key;
  if (by == DirTable::kHost) return e.hostName == key;
  if (e.hostName.size() != key.size()) return false;
  for (size_t i = 0; i < key.size(); ++i)
    if (UpperChar(uint8_t(e.hostName[i])) != uint8_t(key[i])) return false;
  return true;
}

const std::string& KeyOf(DirTable::By by, const DirEntry& e) {
  return by == DirTable::kDos ? e.dosName : e.hostName;
}

}  // namespace

size_t DirTable::Home(By by, uint32_t i, size_t mask) const {
  return KeyHash(by, KeyOf(by, entries[i])) & mask;
}

DirTable::Slots& DirTable::Ready(By by) {
  Slots& x = index_[by];
  if (!x.built) {
    size_t size = 16;
    while (size < entries.size() * 2) size *= 2;
    x.slots.assign(size, kNoEntry);
    x.used = 0;
    x.built = true;
    for (size_t i = 0; i < entries.size(); ++i) Put(by, uint32_t(i));
  }
  return x;
}

void DirTable::Put(By by, uint32_t i) {
  Slots& x = index_[by];
  if ((x.used + 1) * 2 > x.slots.size()) {
    std::vector<uint32_t> old(x.slots.size() * 2, kNoEntry);
    old.swap(x.slots);
    size_t mask = x.slots.size() - 1;
    for (uint32_t e : old) {
      if (e == kNoEntry) continue;
      size_t k = Home(by, e, mask);
      while (x.slots[k] != kNoEntry) k = (k + 1) & mask;
      x.slots[k] = e;
    }
  }
  size_t mask = x.slots.size() - 1;
  size_t k = Home(by, i, mask);
  while (x.slots[k] != kNoEntry) k = (k + 1) & mask;
  x.slots[k] = i;
  ++x.used;
}

size_t DirTable::SlotOf(By by, uint32_t i) {
  Slots& x = index_[by];
  size_t mask = x.slots.size() - 1;
  size_t k = Home(by, i, mask);
  while (x.slots[k] != i) k = (k + 1) & mask;
  return k;
}

// Frees a slot, moving later slots of the run back where their probe allows, so no
// lookup ever stops short of its entry.
void DirTable::Take(By by, size_t slot) {
  Slots& x = index_[by];
  size_t mask = x.slots.size() - 1;
  size_t hole = slot;
  for (size_t k = (hole + 1) & mask; x.slots[k] != kNoEntry; k = (k + 1) & mask) {
    size_t home = Home(by, x.slots[k], mask);
    if (((k - home) & mask) >= ((k - hole) & mask)) {
      x.slots[hole] = x.slots[k];
      hole = k;
    }
  }
  x.slots[hole] = kNoEntry;
  --x.used;
}

uint32_t DirTable::Find(By by, std::string_view key) {
  Slots& x = Ready(by);
  size_t mask = x.slots.size() - 1;
  for (size_t k = KeyHash(by, key) & mask; x.slots[k] != kNoEntry; k = (k + 1) & mask)
    if (KeyMatches(by, entries[x.slots[k]], key)) return x.slots[k];
  return kNoEntry;
}

size_t DirTable::Count(By by, std::string_view key) {
  Slots& x = Ready(by);
  size_t mask = x.slots.size() - 1, n = 0;
  for (size_t k = KeyHash(by, key) & mask; x.slots[k] != kNoEntry; k = (k + 1) & mask)
    n += KeyMatches(by, entries[x.slots[k]], key);
  return n;
}

void DirTable::Index(uint32_t i) {
  for (int by = 0; by < kIndexes; ++by)
    if (index_[by].built) Put(By(by), i);
}

void DirTable::Unindex(uint32_t i) {
  for (int by = 0; by < kIndexes; ++by)
    if (index_[by].built) Take(By(by), SlotOf(By(by), i));
}

void DirTable::MoveLastTo(uint32_t i) {
  uint32_t last = uint32_t(entries.size() - 1);
  if (i != last) {
    for (int by = 0; by < kIndexes; ++by)
      if (index_[by].built) index_[by].slots[SlotOf(By(by), last)] = i;
    entries[i] = std::move(entries[last]);
  }
  entries.pop_back();
}

const DirEntry* DirTable::FindDos(std::string_view upperName) {
  uint32_t i = Find(kDos, upperName);
  return i == kNoEntry ? nullptr : &entries[i];
}

void DirTable::SetOrder(std::vector<uint32_t> order) {
  order_ = std::move(order);
  sorted_ = true;
}

const DirEntry* DirTable::FindHost(std::string_view hostName) {
  uint32_t i = Find(kHost, hostName);
  return i == kNoEntry ? nullptr : &entries[i];
}

const std::vector<uint32_t>& DirTable::Order() {
  if (!sorted_) {
    order_.resize(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) order_[i] = uint32_t(i);
    std::vector<Keyed> keyed(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
      keyed[i] = {Prefix(entries[i].dosName), uint32_t(i)};
    SortByName(keyed, [&](uint32_t i) -> const std::string& { return entries[i].dosName; });
    for (size_t i = 0; i < keyed.size(); ++i) order_[i] = keyed[i].index;
    sorted_ = true;
  }
  return order_;
}

std::shared_ptr<DirTable> DirTable::Copy() const {
  auto t = std::make_shared<DirTable>();
  t->device = device;
  t->inode = inode;
  t->mtime = mtime;
  t->racy = racy;
  t->entries = entries;
  t->nameBytes = nameBytes;
  t->gives = gives;
  t->lastUse = lastUse;
  t->giver = false;
  t->order_ = order_;
  t->sorted_ = sorted_;
  return t;
}

size_t DirTable::Bytes() const {
  size_t slots = 0;
  for (const Slots& x : index_) slots += x.slots.capacity();
  return sizeof(DirTable) + entries.capacity() * sizeof(DirEntry) + nameBytes +
         (slots + order_.capacity()) * sizeof(uint32_t);
}

void DirTable::Changed() {
  sorted_ = false;
  for (Slots& x : index_) x = Slots();
}

DirTable* GetDirTable(const std::string& hostDir, int& error) {
  if (!g_holds.empty() && g_holds.count(hostDir)) {
    if (DirTable* held = Cached(hostDir)) {
      held->lastUse = ++g_useClock;
      return held;
    }
  }
  struct stat st;
  if (stat(hostDir.c_str(), &st) != 0) {
    error = errno;
    ForgetDir(hostDir);
    return nullptr;
  }
  if (!S_ISDIR(st.st_mode)) {
    error = ENOTDIR;
    return nullptr;
  }
  DirTable* t = Cached(hostDir);
  if (t && (t->racy || t->inode != st.st_ino || t->device != st.st_dev ||
            !SameTime(t->mtime, st.st_mtim)))
    t = nullptr;
  if (!t) {
    auto built = Build(hostDir, error);
    if (!built) return nullptr;
    auto old = g_tables.find(hostDir);
    if (old != g_tables.end()) g_tables.erase(old);
    MakeRoom(built->Bytes());
    t = built.get();
    g_tables[hostDir] = std::move(built);
  } else if (t->gives) {
    MakeGiver(*t);  // in use again: its names are among the newest given
  }
  t->lastUse = ++g_useClock;
  return t;
}

std::shared_ptr<DirTable> ListUnnamed(int fd, int& error) {
  auto t = std::make_shared<DirTable>();
  if (!ReadEntries(fd, *t, false, error)) return nullptr;
  return t;
}

void NoteAdded(const std::string& hostDir, const std::string& hostName, unsigned char knownType) {
  HeldChange(hostDir);
  DirTable* t = ForChange(hostDir);
  if (!t) return;
  if (t->Has(DirTable::kHost, hostName)) {
    ForgetDir(hostDir);
    return;
  }
  DirEntry e;
  e.hostName = hostName;
  if (knownType == DT_REG || knownType == DT_DIR) {
    e.type = knownType;  // new files are made without execute bits
  } else {
    int fd = open(hostDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      ForgetDir(hostDir);
      return;
    }
    Classify(fd, e, DT_UNKNOWN);
    close(fd);
  }
  // Only the cases that leave every other name as it was are done in place: a free 8.3
  // name, or an alias with no other entry of the same base. Case twins and the rest are
  // named again from a new listing.
  std::string upper = Upper(e.hostName);
  std::string name;
  if (!t->Has(DirTable::kUpperHost, upper)) {
    name = ShortCandidate(e);
    if (name.empty()) {
      AliasBase base = MakeAliasBase(e.hostName);
      name = AliasName(base, 1, e.exeView);
      if (t->Has(DirTable::kDos, name) || t->Has(DirTable::kDos, AliasName(base, 2, e.exeView)))
        name.clear();
    } else if (t->Has(DirTable::kDos, name)) {
      name.clear();
    }
  }
  if (name.empty()) {
    ForgetDir(hostDir);
    return;
  }
  e.dosName = name;
  bool gives = e.exeView || name.find('~') != std::string::npos;
  uint32_t i = uint32_t(t->entries.size());
  t->nameBytes += NameBytes(e);
  t->entries.push_back(std::move(e));
  t->Index(i);
  t->Unsort();
  if (gives) MakeGiver(*t);
  RefreshStamp(hostDir, *t);
}

void NoteRemoved(const std::string& hostDir, const std::string& hostName, bool refresh) {
  HeldChange(hostDir);
  DirTable* t = ForChange(hostDir);
  if (!t) {
    ++g_generation;  // what went is unknown: it may have been a directory
    return;
  }
  uint32_t i = t->Find(DirTable::kHost, hostName);
  if (i == DirTable::kNoEntry) {
    ForgetDir(hostDir);
    return;
  }
  const DirEntry& e = t->entries[i];
  if (e.type != DT_REG) ++g_generation;
  std::string upper = Upper(e.hostName);
  // A name another entry could take back (a case twin, a later alias number) needs the
  // whole directory named again.
  std::string cand = ShortCandidate(e);
  bool simple;
  if (!cand.empty() && cand == e.dosName) {
    simple = cand.find('~') == std::string::npos && t->Count(DirTable::kUpperHost, upper) == 1;
  } else {
    AliasBase base = MakeAliasBase(e.hostName);
    simple = t->Count(DirTable::kUpperHost, upper) == 1 &&
             e.dosName == AliasName(base, 1, e.exeView) &&
             !t->Has(DirTable::kDos, AliasName(base, 2, e.exeView));
  }
  if (!simple) {
    ForgetDir(hostDir);
    return;
  }
  t->nameBytes -= NameBytes(e);
  t->Unindex(i);
  t->MoveLastTo(i);
  t->Unsort();
  if (refresh) RefreshStamp(hostDir, *t);
}

void DirTable::CloseDescriptor() {
  if (fd < 0) return;
  close(fd);
  fd = -1;
  --g_openTables;
}

int DirTable::Descriptor(const std::string& hostDir) {
  if (fd < 0) {
    int opened = open(hostDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0) return -1;
    struct stat st;
    if (fstat(opened, &st) != 0 || st.st_ino != inode || st.st_dev != device) {
      close(opened);
      errno = ENOENT;
      return -1;
    }
    KeepDescriptor(*this, opened);
  }
  return fd;
}

DirTable::~DirTable() {
  CloseDescriptor();
}

void HoldDirectory(const std::string& hostDir) {
  ++g_holds[hostDir].count;
}

void ReleaseDirectory(const std::string& hostDir) {
  auto it = g_holds.find(hostDir);
  if (it == g_holds.end() || --it->second.count > 0) return;
  bool changed = it->second.changed;
  g_holds.erase(it);
  if (changed) g_tables.erase(hostDir);
}

void DropTable(const std::string& hostDir, bool entriesOnly) {
  if (!entriesOnly) ++g_generation;
  auto hold = g_holds.find(hostDir);
  if (hold != g_holds.end()) {
    hold->second.changed = true;
    return;
  }
  g_tables.erase(hostDir);
}

size_t CachedBytes() {
  size_t total = 0;
  for (const auto& [dir, t] : g_tables) total += t->Bytes();
  return total;
}

DirTable* CachedDirTable(const std::string& hostDir) {
  return Cached(hostDir);
}

uint64_t DirGeneration() {
  return g_generation;
}

void ForgetDir(const std::string& hostDir) {
  ++g_generation;
  for (auto it = g_tables.begin(); it != g_tables.end();) {
    const std::string& k = it->first;
    bool below = k.size() > hostDir.size() && k.compare(0, hostDir.size(), hostDir) == 0 &&
                 (k[hostDir.size()] == '/' || hostDir == "/");
    if (k == hostDir || below)
      it = g_tables.erase(it);
    else
      ++it;
  }
}

bool HostNameGiven(std::string_view dosName, std::string& hostName, bool& executable) {
  // Only aliases and ".EXE" views are given: any other name needs no look at the tables.
  bool exe = dosName.size() > 4 && dosName.substr(dosName.size() - 4) == ".EXE";
  if (!exe && dosName.find('~') == std::string_view::npos) return false;
  for (const auto& t : g_givers) {
    const DirEntry* e = t->FindDos(dosName);
    if (!e) continue;
    // The host name must still give this name (an alias apart from its collision number),
    // so a name no listing gave an alias never renames a new file.
    if (dosName.find('~') == std::string_view::npos) {
      if (!e->exeView || Upper(e->hostName) + ".EXE" != dosName) continue;
    } else {
      AliasBase base = MakeAliasBase(e->hostName);
      size_t dot = dosName.find('.');
      std::string_view ext = dot == std::string_view::npos ? "" : dosName.substr(dot + 1);
      bool extOk = ext == base.ext || (base.ext.empty() && e->exeView && ext == "EXE");
      if (dosName.substr(0, 6) != base.stem || !extOk) continue;
    }
    hostName = e->hostName;
    executable = e->exeView;
    return true;
  }
  return false;
}

}  // namespace dos::detail
