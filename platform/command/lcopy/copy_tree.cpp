// Copies by directory descriptors: one listing per source directory (the DOS view's, for
// the lines LCOPY prints), every entry opened, created and linked by its leaf name.
#include "platform/command/lcopy/copy_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/internal.h"

namespace lcopy {
namespace {

// The DOS attributes the DOS services store beside a file's own bits.
constexpr const char* kAttributes = "user.DOSATTRIB";

void CopyAttributes(int from, int to) {
  char blob[256];
  ssize_t n = fgetxattr(from, kAttributes, blob, sizeof blob);
  if (n > 0) fsetxattr(to, kAttributes, blob, size_t(n), 0);
}

// A name of our own beside the copy, for the rare file that must be renamed into place.
std::string SideName() {
  static std::atomic<int> counter = 0;
  char name[40];
  std::snprintf(name, sizeof name, "$LC%05d.%d$$", int(getpid() % 100000), counter++);
  return name;
}

// One file; "" when it is in place, else the message.
std::string CopyOneFile(int fromFd, int toFd, const std::string& name, const std::string& dosFrom,
                        const std::string& dosTo, bool follow) {
  // Never follows a link inside a tree; a FIFO must not block the open.
  int in =
      openat(fromFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
  struct stat st;
  if (in < 0 || fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (in >= 0) close(in);
    return "Cannot read " + dosFrom;
  }
  // Unnamed until it is whole; where the file system has no unnamed files, a side name
  // renamed into place.
  std::string side;
  int out = openat(toFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, st.st_mode & 0777);
  if (out < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    side = SideName();
    out = openat(toFd, side.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  }
  if (out < 0) {
    close(in);
    return "Cannot create " + dosTo;
  }
  // The data at the same offsets, in the kernel where it can, the holes of a sparse file
  // kept as holes.
  int err = dos::detail::CopyFileData(in, out, st);
  if (!err) {
    CopyAttributes(in, out);
    timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);
    if (!side.empty()) fchmod(out, st.st_mode & 0777 & ~dos::detail::ProcessUmask());
  }
  close(in);
  if (err) {
    close(out);
    if (!side.empty()) unlinkat(toFd, side.c_str(), 0);
    return err == dos::kDiskFull ? "Insufficient disk space - " + dosTo : "Cannot write " + dosTo;
  }
  bool placed = false;
  if (side.empty()) {
    placed = dos::detail::LinkUnnamed(out, toFd, name) == 0;
    if (!placed && errno == EEXIST) {
      side = SideName();
      if (dos::detail::LinkUnnamed(out, toFd, side) != 0) side.clear();
    }
  }
  if (!placed && !side.empty()) {
    // An existing file is replaced in one step; a read-only file or a directory is not.
    struct stat old;
    bool refused = fstatat(toFd, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
                   (S_ISDIR(old.st_mode) || (S_ISREG(old.st_mode) && !(old.st_mode & S_IWUSR)));
    placed = !refused && renameat(toFd, side.c_str(), toFd, name.c_str()) == 0;
    if (!placed) unlinkat(toFd, side.c_str(), 0);
  }
  if (close(out) != 0 && placed) {
    unlinkat(toFd, name.c_str(), 0);
    placed = false;
  }
  return placed ? std::string() : "Cannot create " + dosTo;
}

// A link made again with the same target text.
std::string CopyOneLink(int fromFd, int toFd, const std::string& name, const std::string& dosFrom,
                        const std::string& dosTo) {
  char target[PATH_MAX];
  ssize_t n = readlinkat(fromFd, name.c_str(), target, sizeof target - 1);
  if (n < 0) return "Cannot read " + dosFrom;
  target[n] = '\0';
  if (symlinkat(target, toFd, name.c_str()) != 0) return "Cannot create " + dosTo;
  struct stat st;
  if (fstatat(fromFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    timespec times[2] = {st.st_atim, st.st_mtim};
    utimensat(toFd, name.c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
  return {};
}

// The directories of a tree being copied, open while any of their work is pending.
struct DirPair {
  int from = -1, to = -1;
  ~DirPair() {
    if (from >= 0) close(from);
    if (to >= 0) close(to);
  }
};

// A piece of work in the order of the listing. Files and links are copied by the
// workers; the line or the message of each is written in the order of the listing, and
// a directory's own dates are set when everything before it in that order is done.
struct Task {
  enum Kind { kFile, kLink, kMessage, kDirectoryDone } kind;
  std::shared_ptr<DirPair> dirs;
  std::string name, dosFrom, dosTo;
  struct stat st {};  // kDirectoryDone: the source directory
  bool made = false;  // kDirectoryDone: we made the copy
  bool taken = false;
  bool done = false;
  std::string message;  // a failure ("" when it went well)
};

}  // namespace

// Workers copy files of the listing while the walk goes on; the lines come out in order.
// The walking thread hands over tasks in batches and workers take several at a time, so
// the lock and the wake-ups cost little beside the copies.
class Copier::Queue {
 public:
  explicit Queue(Copier& copier) : copier_(copier) {
    unsigned cores = std::thread::hardware_concurrency();
    unsigned workers = std::clamp(cores, 1u, kMaxWorkers);
    for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
  }
  ~Queue() {
    Publish(true);
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
    std::vector<std::unique_ptr<Task>> finished(std::make_move_iterator(tasks_.begin()),
                                                std::make_move_iterator(tasks_.end()));
    tasks_.clear();
    Report(finished);
  }

  void Add(std::unique_ptr<Task> task) {
    task->done = task->kind != Task::kFile && task->kind != Task::kLink;
    pending_.push_back(std::move(task));
    if (pending_.size() >= kBatch) Publish(false);
  }

 private:
  static constexpr unsigned kMaxWorkers = 3;  // more spend CPU for little wall time
  static constexpr size_t kWindow = 512;      // tasks ahead of the lines: memory, open dirs
  static constexpr size_t kBatch = 32;        // tasks handed over at once
  static constexpr size_t kTake = 8;          // tasks a worker takes at once

  // Hands the pending tasks to the workers and writes what is done. A full window waits
  // until half of it is written; `all` waits for everything.
  void Publish(bool all) {
    std::vector<std::unique_ptr<Task>> finished;
    {
      std::unique_lock lock(mutex_);
      for (auto& task : pending_) tasks_.push_back(std::move(task));
      pending_.clear();
      if (idle_ > 0) work_.notify_all();
      bool full = false;
      for (;;) {
        while (!tasks_.empty() && tasks_.front()->done) {
          finished.push_back(std::move(tasks_.front()));
          tasks_.pop_front();
          open_ = open_ > 0 ? open_ - 1 : 0;
        }
        if (all ? tasks_.empty() : tasks_.size() < (full ? kWindow / 2 : kWindow)) break;
        full = true;
        waiting_ = true;
        front_.wait(lock);
        waiting_ = false;
      }
    }
    Report(finished);
  }

  // Each worker takes the next few files of one directory: the ones before them are taken
  // by others, so the lines wait on as little as can be.
  void Work() {
    std::unique_lock lock(mutex_);
    Task* taken[kTake];
    size_t count = 0;
    for (;;) {
      for (size_t i = 0; i < count; ++i) taken[i]->done = true;
      if (count > 0 && waiting_) front_.notify_one();
      count = 0;
      while (open_ < tasks_.size() && (tasks_[open_]->taken || tasks_[open_]->done)) ++open_;
      DirPair* dir = nullptr;
      for (size_t i = open_; i < tasks_.size() && count < kTake; ++i) {
        Task* task = tasks_[i].get();
        if (task->taken || task->done) continue;
        if (!dir)
          dir = task->dirs.get();
        else if (task->dirs.get() != dir)
          break;
        task->taken = true;
        taken[count++] = task;
      }
      if (count == 0) {
        if (closing_) return;
        ++idle_;
        work_.wait(lock);
        --idle_;
        continue;
      }
      lock.unlock();
      for (size_t i = 0; i < count; ++i) {
        Task& t = *taken[i];
        t.message = t.kind == Task::kFile
                        ? CopyOneFile(t.dirs->from, t.dirs->to, t.name, t.dosFrom, t.dosTo, false)
                        : CopyOneLink(t.dirs->from, t.dirs->to, t.name, t.dosFrom, t.dosTo);
      }
      lock.lock();
    }
  }

  // The walking thread writes the lines and messages and finishes the directories, in
  // order, outside the lock.
  void Report(std::vector<std::unique_ptr<Task>>& finished) {
    for (auto& task : finished) {
      Task& t = *task;
      if (t.kind == Task::kDirectoryDone)
        copier_.FinishDirectory(t.dirs->from, t.dirs->to, t.st, t.made);
      else if (!t.message.empty())
        copier_.Fail(t.message);
      else
        copier_.Copied(t.dosFrom);
    }
    finished.clear();
  }

  Copier& copier_;
  std::vector<std::unique_ptr<Task>> pending_;  // the walking thread's own
  std::mutex mutex_;
  std::condition_variable work_, front_;
  std::deque<std::unique_ptr<Task>> tasks_;
  size_t open_ = 0;       // tasks_[0..open_) are taken or done
  int idle_ = 0;          // workers waiting for work
  bool waiting_ = false;  // the walking thread waits for room
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

Copier::Copier() = default;
Copier::~Copier() = default;

void Copier::Fail(const std::string& text) {
  std::fflush(stdout);
  std::fputs(text.c_str(), stderr);
  std::fputs("\r\n", stderr);
  failed_ = true;
}

void Copier::Copied(const std::string& dosFrom) {
  std::fputs(dosFrom.c_str(), stdout);
  std::fputs("\r\n", stdout);
  ++copied_;
}

// After its contents: the attributes, the permission bits and the dates of a directory.
void Copier::FinishDirectory(int fromFd, int toFd, const struct stat& st, bool made) {
  CopyAttributes(fromFd, toFd);
  mode_t mode = st.st_mode & 0777;
  if (made && (mode & S_IRWXU) != S_IRWXU) fchmod(toFd, mode & ~dos::detail::ProcessUmask());
  timespec times[2] = {st.st_atim, st.st_mtim};
  futimens(toFd, times);
}

void Copier::Tree(const std::string& fromHost, int toParentFd, const std::string& name,
                  const std::string& dosFrom, const std::string& dosTo) {
  auto dirs = std::make_shared<DirPair>();
  auto note = [&](std::string message) {
    auto task = std::make_unique<Task>();
    task->kind = Task::kMessage;
    task->message = std::move(message);
    queue_->Add(std::move(task));
  };
  dirs->from = open(fromHost.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st;
  int error = 0;
  dos::detail::DirTable* table = nullptr;
  if (dirs->from < 0 || fstat(dirs->from, &st) != 0 ||
      !(table = dos::detail::GetDirTable(fromHost, error))) {
    note("Cannot read " + dosFrom);
    return;
  }
  // The listing is taken whole first: the tables of the directories below may push this
  // one out of the cache.
  struct Item {
    std::string dosName, hostName;
    uint8_t type;
  };
  std::vector<Item> items;
  items.reserve(table->entries.size());
  for (uint32_t i : table->Order()) {
    const dos::detail::DirEntry& e = table->entries[i];
    items.push_back({e.dosName, e.hostName, e.type});
  }
  bool made = mkdirat(toParentFd, name.c_str(), (st.st_mode & 0777) | S_IRWXU) == 0;
  if (made || errno == EEXIST)
    dirs->to = openat(toParentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dirs->to < 0) {
    note("Cannot create " + dosTo);
    return;
  }
  for (Item& item : items) {
    std::string from = dosFrom + "\\" + item.dosName, to = dosTo + "\\" + item.dosName;
    if (item.type == DT_DIR) {
      Tree(fromHost + "/" + item.hostName, dirs->to, item.hostName, from, to);
      continue;
    }
    auto task = std::make_unique<Task>();
    task->dirs = dirs;
    task->name = std::move(item.hostName);
    task->dosFrom = std::move(from);
    task->dosTo = std::move(to);
    if (item.type == DT_LNK) {
      task->kind = Task::kLink;
    } else if (item.type == DT_REG) {
      task->kind = Task::kFile;
    } else {
      task->kind = Task::kMessage;
      task->message = "Cannot read " + task->dosFrom;
    }
    queue_->Add(std::move(task));
  }
  auto finish = std::make_unique<Task>();
  finish->kind = Task::kDirectoryDone;
  finish->dirs = std::move(dirs);
  finish->st = st;
  finish->made = made;
  queue_->Add(std::move(finish));
}

void Copier::CopyFile(const std::string& fromDir, const std::string& toDir, const std::string& name,
                      const std::string& dosFrom, const std::string& dosTo) {
  int fromFd = open(fromDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  int toFd = open(toDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  std::string message = fromFd < 0 ? "Cannot read " + dosFrom
                        : toFd < 0 ? "Cannot create " + dosTo
                                   : CopyOneFile(fromFd, toFd, name, dosFrom, dosTo, true);
  if (message.empty())
    Copied(dosFrom);
  else
    Fail(message);
  if (fromFd >= 0) close(fromFd);
  if (toFd >= 0) close(toFd);
}

void Copier::CopyTree(const std::string& fromDir, const std::string& toDir, const std::string& name,
                      const std::string& dosFrom, const std::string& dosTo) {
  int toFd = open(toDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (toFd < 0) {
    Fail("Cannot create " + dosTo);
    return;
  }
  queue_ = std::make_unique<Queue>(*this);
  Tree(fromDir == "/" ? "/" + name : fromDir + "/" + name, toFd, name, dosFrom, dosTo);
  queue_.reset();  // every task done and reported
  close(toFd);
}

}  // namespace lcopy
