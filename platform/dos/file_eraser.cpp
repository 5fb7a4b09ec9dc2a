// The erase workers of tree deletes: entries queued from searches in the walk's order,
// erased by a few threads that share the caller's core, by descriptors only (nothing of the
// listing cache is touched off the caller's thread), the outcome read back in that order.
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/internal.h"

namespace dos {

using namespace detail;

namespace {

// Erases under way at once besides the caller's own. Their waits for the disk overlap; with
// more, the one core they share is the limit.
constexpr int kWorkers = 3;

struct Entry {
  int dirFd;
  const std::string* hostName;  // in its search's table, which the queue keeps
  uint32_t search;              // its place in the queue's searches
  bool regular;
};

constexpr int kNotBegun = -1;

}  // namespace

struct FileEraser::Impl {
  // The caller's: the queue and the searches that keep its descriptors and names.
  std::vector<Entry> queue;
  std::vector<std::shared_ptr<SearchState>> searches;
  std::vector<int> errors;  // of each entry: 0 gone, an errno, or kNotBegun
  std::string lastDir;      // the directory asked last whether it is sticky
  bool lastSticky = false;  // it lets only owners erase, and is not ours
  uid_t me = geteuid();

  // Shared with the workers while a round runs.
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex mutex;
  std::condition_variable work, done;
  uint64_t round = 0;
  int busy = 0;  // workers not through the round yet
  bool closing = false;
  std::vector<std::thread> threads;

  // The cores the caller's thread had before it was held to the one it ran on.
  bool pinned = false;
  cpu_set_t callerCores;

  void EraseSome() {
    for (;;) {
      if (failed.load(std::memory_order_relaxed)) return;
      size_t i = next.fetch_add(1);
      if (i >= queue.size()) return;
      const Entry& e = queue[i];
      int err = unlinkat(e.dirFd, e.hostName->c_str(), 0) == 0 ? 0 : errno;
      errors[i] = err;
      if (err) failed.store(true);
    }
  }

  void Work() {
    uint64_t seen = 0;
    std::unique_lock lock(mutex);
    for (;;) {
      work.wait(lock, [&] { return closing || round != seen; });
      if (closing) return;
      seen = round;
      lock.unlock();
      EraseSome();
      lock.lock();
      if (--busy == 0) done.notify_one();
    }
  }

  // The workers, made at the first queue of more than one entry. The caller's thread is held
  // to its core first, and the workers, made by it, start held to the same one: they take
  // turns on it, each erase's wait for the disk being another's turn. On several cores
  // they would contend and cost far more processor time than they save.
  void Start() {
    if (!threads.empty()) return;
    int core = sched_getcpu();
    if (core >= 0 && sched_getaffinity(0, sizeof callerCores, &callerCores) == 0) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(core, &one);
      pinned = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    try {
      for (int i = 0; i < kWorkers; ++i) threads.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      // Fewer workers, or none: the caller erases what they do not.
    }
  }

  // Whether the directory of `s` lets only an entry's owner erase it, and is not ours:
  // asked once a queue for each directory (searches of single entries come one a file).
  bool StickyForUs(const SearchState& s) {
    if (lastDir.empty() || s.hostDir != lastDir) {
      struct stat st;
      lastSticky = fstat(s.dirFd, &st) != 0 || ((st.st_mode & S_ISVTX) && st.st_uid != me);
      lastDir = s.hostDir;
    }
    return lastSticky;
  }
};

FileEraser::FileEraser() : impl_(std::make_unique<Impl>()) {}

FileEraser::~FileEraser() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->closing = true;
  }
  impl_->work.notify_all();
  for (std::thread& t : impl_->threads) t.join();
  if (impl_->pinned) sched_setaffinity(0, sizeof impl_->callerCores, &impl_->callerCores);
}

bool FileEraser::Add(const SearchRec& rec) {
  Impl& m = *impl_;
  int err;
  const DirEntry* e = FoundEntry(rec, err);
  if (!e) return false;
  if (!rec.link && (e->type != DT_REG || (rec.attr & (kDirectory | kReadOnly | kSystem))))
    return false;
  const SearchState& s = *rec.state;
  // The entry itself (a link, not its target): whether the host keeps it, and its owner.
  struct statx x;
  if (statx(s.dirFd, e->hostName.c_str(), AT_SYMLINK_NOFOLLOW, STATX_UID, &x) != 0) return false;
  constexpr uint64_t kKeeps = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
  if (x.stx_attributes & x.stx_attributes_mask & kKeeps) return false;
  // In a sticky directory only the entry's owner and the directory's may erase it.
  if (m.StickyForUs(s) && x.stx_uid != m.me) return false;
  if (m.searches.empty() || m.searches.back().get() != &s) m.searches.push_back(rec.state);
  m.queue.push_back({s.dirFd, &e->hostName, uint32_t(m.searches.size() - 1), e->type == DT_REG});
  return true;
}

size_t FileEraser::Queued() const {
  return impl_->queue.size();
}

int FileEraser::Run(std::vector<bool>& erased, size_t& failedAt) {
  Impl& m = *impl_;
  const size_t n = m.queue.size();
  erased.assign(n, false);
  failedAt = 0;
  m.errors.assign(n, kNotBegun);
  if (n > 1) m.Start();
  m.next.store(0);
  m.failed.store(false);
  bool helped = n > 1 && !m.threads.empty();
  if (helped) {
    {
      std::lock_guard lock(m.mutex);
      m.busy = int(m.threads.size());
      ++m.round;
    }
    m.work.notify_all();
  }
  m.EraseSome();
  if (helped) {
    std::unique_lock lock(m.mutex);
    m.done.wait(lock, [&] { return m.busy == 0; });
  }

  int result = kOk;
  for (size_t i = 0; i < n; ++i) {
    if (m.errors[i] == 0) {
      erased[i] = true;
    } else if (m.errors[i] != kNotBegun && result == kOk) {
      result = FromErrno(m.errors[i], kFileNotFound);
      failedAt = i;
    }
  }
  // The directories' listings are dropped once for all their entries that went (they are
  // held by the walk, so this only marks them changed).
  size_t at = 0;
  for (uint32_t k = 0; k < m.searches.size(); ++k) {
    bool any = false, onlyFiles = true;
    for (; at < n && m.queue[at].search == k; ++at) {
      if (!erased[at]) continue;
      any = true;
      onlyFiles = onlyFiles && m.queue[at].regular;
    }
    if (any) DropTable(m.searches[k]->hostDir, onlyFiles);
  }
  m.queue.clear();
  m.searches.clear();
  m.lastDir.clear();
  return result;
}

}  // namespace dos
