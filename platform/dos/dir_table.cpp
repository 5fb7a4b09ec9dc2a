// Directory tables: the listing of a host directory with the DOS name of every entry,
// cached per directory and checked against the directory's inode and modification time,
// so a walk or a panel resolves names without listing the directory again.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "platform/dos/internal.h"

namespace dos::detail {
namespace {

constexpr size_t kMaxTables = 512;
// File systems stamp directories with a coarse clock: a change in the same tick as the
// listing leaves the time unchanged, so a table that young is listed again when used.
// Our own changes update a table in place and make it trusted again, so a copy into a
// new directory never lists that directory once per file.
constexpr int64_t kRacyNanos = 50'000'000;

// Never destroyed: tearing down big tables at exit would only cost time.
auto& g_tables = *new std::unordered_map<std::string, std::unique_ptr<DirTable>>;
uint64_t g_useClock = 0;
uint64_t g_generation = 0;
// Names the platform gave (aliases and ".EXE" views) with the host names behind them.
struct GivenName {
  std::string host;
  bool executable;
};
// Kept in two halves: when the newer half is full the older one is dropped, so a walk
// over millions of aliased names holds at most 2 x kGivenHalf of them, while a name any
// recent listing gave is still known.
constexpr size_t kGivenHalf = 16384;
using GivenMap = std::unordered_map<std::string, GivenName>;
auto& g_given = *new GivenMap;
auto& g_givenOld = *new GivenMap;

void Give(const std::string& dosName, const std::string& hostName, bool executable) {
  if (g_given.size() >= kGivenHalf && !g_given.count(dosName)) {
    g_givenOld.swap(g_given);
    g_given.clear();
  }
  g_given[dosName] = {hostName, executable};
}

const GivenName* Given(const std::string& dosName) {
  auto it = g_given.find(dosName);
  if (it != g_given.end()) return &it->second;
  it = g_givenOld.find(dosName);
  return it == g_givenOld.end() ? nullptr : &it->second;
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
  std::vector<std::string> cand(n);
  std::vector<Keyed> keyed;
  keyed.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    cand[i] = ShortCandidate(t.entries[i]);
    if (!cand[i].empty()) keyed.push_back({Prefix(cand[i]), uint32_t(i)});
  }
  SortByName(keyed, [&](uint32_t i) -> const std::string& { return cand[i]; });
  std::vector<uint32_t> order, aliased;
  order.reserve(n);
  std::vector<bool> winner(n, false);
  for (size_t k = 0; k < keyed.size();) {
    size_t end = k + 1;
    while (end < keyed.size() && cand[keyed[end].index] == cand[keyed[k].index]) ++end;
    uint32_t best = keyed[k].index;
    for (size_t j = k + 1; j < end; ++j) {
      const DirEntry& a = t.entries[best];
      const DirEntry& b = t.entries[keyed[j].index];
      bool aUpper = Upper(a.hostName) == a.hostName, bUpper = Upper(b.hostName) == b.hostName;
      if ((bUpper && !aUpper) || (bUpper == aUpper && b.hostName < a.hostName))
        best = keyed[j].index;
    }
    winner[best] = true;
    t.entries[best].dosName = cand[best];
    if (t.entries[best].exeView) Give(cand[best], t.entries[best].hostName, true);
    order.push_back(best);
    k = end;
  }
  for (size_t i = 0; i < n; ++i)
    if (!winner[i]) aliased.push_back(uint32_t(i));
  if (!aliased.empty()) {
    std::sort(aliased.begin(), aliased.end(), [&](uint32_t a, uint32_t b) {
      return t.entries[a].hostName < t.entries[b].hostName;
    });
    std::unordered_map<std::string, uint32_t> taken;
    auto isReal = [&](const std::string& name) {
      auto it = std::lower_bound(
          order.begin(), order.end(), name,
          [&](uint32_t i, const std::string& v) { return t.entries[i].dosName < v; });
      return it != order.end() && t.entries[*it].dosName == name;
    };
    for (uint32_t i : aliased) {
      DirEntry& e = t.entries[i];
      AliasBase base = MakeAliasBase(e.hostName);
      for (int k = 1;; ++k) {
        std::string name = AliasName(base, k, e.exeView);
        if (!isReal(name) && taken.emplace(name, i).second) {
          e.dosName = std::move(name);
          break;
        }
      }
      Give(e.dosName, e.hostName, e.exeView);
    }
    std::sort(aliased.begin(), aliased.end(),
              [&](uint32_t a, uint32_t b) { return t.entries[a].dosName < t.entries[b].dosName; });
    std::vector<uint32_t> merged(n);
    std::merge(order.begin(), order.end(), aliased.begin(), aliased.end(), merged.begin(),
               [&](uint32_t a, uint32_t b) { return t.entries[a].dosName < t.entries[b].dosName; });
    order.swap(merged);
  }
  t.Changed();
  t.SetOrder(std::move(order));
}

std::unique_ptr<DirTable> Build(const std::string& hostDir, int& error) {
  int fd = open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  auto t = std::make_unique<DirTable>();
  struct stat st;
  fstat(fd, &st);
  t->device = st.st_dev;
  t->inode = st.st_ino;
  t->mtime = st.st_mtim;
  t->racy = IsRacy(st.st_mtim);
  DIR* d = fdopendir(fd);
  if (!d) {
    error = errno;
    close(fd);
    return nullptr;
  }
  while (dirent* de = readdir(d)) {
    if (de->d_name[0] == '.' && (!de->d_name[1] || (de->d_name[1] == '.' && !de->d_name[2])))
      continue;
    DirEntry e;
    e.hostName = de->d_name;
    Classify(dirfd(d), e, de->d_type);
    t->entries.push_back(std::move(e));
  }
  closedir(d);
  AssignNames(*t);
  return t;
}

void EvictIfFull() {
  if (g_tables.size() < kMaxTables) return;
  auto oldest = g_tables.begin();
  for (auto it = g_tables.begin(); it != g_tables.end(); ++it)
    if (it->second->lastUse < oldest->second->lastUse) oldest = it;
  g_tables.erase(oldest);
}

// The cached table of a directory when it is still current; null otherwise.
DirTable* Cached(const std::string& hostDir) {
  auto it = g_tables.find(hostDir);
  return it == g_tables.end() ? nullptr : it->second.get();
}

void RefreshStamp(const std::string& hostDir, DirTable& t) {
  struct stat st;
  if (stat(hostDir.c_str(), &st) != 0 || st.st_ino != t.inode || st.st_dev != t.device) {
    ForgetDir(hostDir);
    return;
  }
  t.mtime = st.st_mtim;
  t.racy = false;
}

}  // namespace

const DirEntry* DirTable::FindDos(std::string_view upperName) {
  auto& index = ByDos();
  auto it = index.find(upperName);
  return it == index.end() ? nullptr : &entries[it->second];
}

NameIndex& DirTable::ByDos() {
  if (!dosIndexed_) {
    byDos_.clear();
    byDos_.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) byDos_.emplace(entries[i].dosName, uint32_t(i));
    dosIndexed_ = true;
  }
  return byDos_;
}

void DirTable::SetOrder(std::vector<uint32_t> order) {
  order_ = std::move(order);
  sorted_ = true;
}

const DirEntry* DirTable::FindHost(std::string_view hostName) {
  auto& index = ByHost();
  auto it = index.find(hostName);
  return it == index.end() ? nullptr : &entries[it->second];
}

NameIndex& DirTable::ByHost() {
  if (!hostIndexed_) {
    byHost_.clear();
    byHost_.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) byHost_.emplace(entries[i].hostName, uint32_t(i));
    hostIndexed_ = true;
  }
  return byHost_;
}

NameIndex& DirTable::UpperCount() {
  if (!upperCounted_) {
    upperCount_.clear();
    for (const DirEntry& e : entries) ++upperCount_[Upper(e.hostName)];
    upperCounted_ = true;
  }
  return upperCount_;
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

void DirTable::Changed() {
  sorted_ = false;
  dosIndexed_ = false;
  hostIndexed_ = false;
  upperCounted_ = false;
}

DirTable* GetDirTable(const std::string& hostDir, int& error) {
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
    EvictIfFull();
    t = built.get();
    g_tables[hostDir] = std::move(built);
  }
  t->lastUse = ++g_useClock;
  return t;
}

void NoteAdded(const std::string& hostDir, const std::string& hostName, unsigned char knownType) {
  DirTable* t = Cached(hostDir);
  if (!t) return;
  if (t->ByHost().count(hostName)) {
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
  if (!t->UpperCount().count(upper)) {
    name = ShortCandidate(e);
    if (name.empty()) {
      AliasBase base = MakeAliasBase(e.hostName);
      name = AliasName(base, 1, e.exeView);
      if (t->ByDos().count(name) || t->ByDos().count(AliasName(base, 2, e.exeView))) name.clear();
    } else if (t->ByDos().count(name)) {
      name.clear();
    }
  }
  if (name.empty()) {
    ForgetDir(hostDir);
    return;
  }
  e.dosName = name;
  if (e.exeView || name.find('~') != std::string::npos) Give(name, hostName, e.exeView);
  uint32_t i = uint32_t(t->entries.size());
  t->ByDos().emplace(e.dosName, i);
  t->ByHost().emplace(e.hostName, i);
  ++t->UpperCount()[upper];
  t->entries.push_back(std::move(e));
  t->Unsort();
  RefreshStamp(hostDir, *t);
}

void NoteRemoved(const std::string& hostDir, const std::string& hostName, bool refresh) {
  DirTable* t = Cached(hostDir);
  if (!t) {
    ++g_generation;  // what went is unknown: it may have been a directory
    return;
  }
  auto it = t->ByHost().find(hostName);
  if (it == t->ByHost().end()) {
    ForgetDir(hostDir);
    return;
  }
  uint32_t i = it->second;
  const DirEntry& e = t->entries[i];
  if (e.type != DT_REG) ++g_generation;
  std::string upper = Upper(e.hostName);
  // A name another entry could take back (a case twin, a later alias number) needs the
  // whole directory named again.
  std::string cand = ShortCandidate(e);
  bool simple;
  if (!cand.empty() && cand == e.dosName) {
    simple = cand.find('~') == std::string::npos && t->UpperCount()[upper] == 1;
  } else {
    AliasBase base = MakeAliasBase(e.hostName);
    simple = t->UpperCount()[upper] == 1 && e.dosName == AliasName(base, 1, e.exeView) &&
             !t->ByDos().count(AliasName(base, 2, e.exeView));
  }
  if (!simple) {
    ForgetDir(hostDir);
    return;
  }
  t->UpperCount().erase(upper);
  t->ByDos().erase(e.dosName);
  t->ByHost().erase(it);
  uint32_t last = uint32_t(t->entries.size() - 1);
  if (i != last) {
    t->entries[i] = std::move(t->entries[last]);
    t->ByDos()[t->entries[i].dosName] = i;
    t->ByHost()[t->entries[i].hostName] = i;
  }
  t->entries.pop_back();
  t->Unsort();
  if (refresh) RefreshStamp(hostDir, *t);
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
  const GivenName* found = Given(std::string(dosName));
  if (!found) return false;
  const GivenName& given = *found;
  // The remembered host name must still give this name (an alias apart from its collision
  // number), so a stale entry never renames a new file.
  if (dosName.find('~') == std::string_view::npos) {
    if (!given.executable || Upper(given.host) + ".EXE" != dosName) return false;
  } else {
    AliasBase base = MakeAliasBase(given.host);
    size_t dot = dosName.find('.');
    std::string_view ext = dot == std::string_view::npos ? "" : dosName.substr(dot + 1);
    bool extOk = ext == base.ext || (base.ext.empty() && given.executable && ext == "EXE");
    if (dosName.substr(0, 6) != base.stem || !extOk) return false;
  }
  hostName = given.host;
  executable = given.executable;
  return true;
}

}  // namespace dos::detail
