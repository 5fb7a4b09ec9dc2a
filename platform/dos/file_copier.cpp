// The copy workers of tree copies: files handed over in the walk's order, copied by a few
// threads by descriptors only (nothing of the listing cache is touched off the caller's
// thread), results taken back in the same order.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/drive.h"
#include "platform/dos/internal.h"

namespace dos {

using namespace detail;

namespace {

// More workers than this gain nothing on one disk: the file system serialises the
// creation of names, and the walk itself must keep up.
constexpr unsigned kMaxWorkers = 3;
// Files a worker takes at once: one lock round for several copies.
constexpr size_t kTake = 8;
// Files the caller hands over at once: one lock round and wake-up for several.
constexpr size_t kBatch = 16;

// A source and a target directory, open while files of theirs are queued. The target is
// held, so that our own entries there are taken in without looking at it while the
// workers add theirs; its listing is read afresh once the last file is in.
struct Pair {
  int from = -1, to = -1;
  std::string targetHost;
  Drive* fromDrive = nullptr;  // both set when the data must go through the drives
  Drive* toDrive = nullptr;
  Pair(const Pair&) = delete;
  Pair& operator=(const Pair&) = delete;
  explicit Pair(std::string target) : targetHost(std::move(target)) { HoldDirectory(targetHost); }
  ~Pair() {
    if (from >= 0) close(from);
    if (to >= 0) close(to);
    ReleaseDirectory(targetHost);
  }
};

struct Job {
  enum State { kQueued, kTaken, kDone };
  std::shared_ptr<Pair> pair;
  std::string name;
  bool follow = false;
  State state = kQueued;
  CopyResult result;
};

}  // namespace

struct FileCopier::Impl {
  mutable std::mutex mutex;
  std::condition_variable work, finished;
  std::deque<std::unique_ptr<Job>> jobs;  // in the order given; the front goes back first
  size_t begun = 0;                       // jobs[0, begun) are taken or done
  int idle = 0;                           // workers waiting for work
  bool waiting = false;                   // the caller waits for the front
  bool closing = false;
  bool withdrawn = false;  // copies taken back from now on are removed again
  std::vector<std::thread> threads;

  // The caller's own: files given but not handed over yet, and all those not taken back.
  std::vector<std::unique_ptr<Job>> staged;
  size_t pending = 0;

  // The pair of the last file given, and what it was made for.
  std::shared_ptr<Pair> pair;
  std::string pairSource, pairTarget;
  int pairError = kOk;

  ~Impl() {
    Withdraw();
    {
      std::lock_guard lock(mutex);
      closing = true;
    }
    work.notify_all();
    for (std::thread& t : threads) t.join();
    // What was never taken back is withdrawn too.
    for (auto& job : jobs)
      if (job->state == Job::kDone && !job->result.skipped && job->result.error == kOk)
        unlinkat(job->pair->to, job->name.c_str(), 0);
    jobs.clear();
  }

  void Publish() {
    if (staged.empty()) return;
    std::lock_guard lock(mutex);
    for (auto& job : staged) jobs.push_back(std::move(job));
    staged.clear();
    if (idle > 0) work.notify_all();
  }

  void Withdraw() {
    for (auto& job : staged) {
      job->state = Job::kDone;
      job->result.skipped = true;
    }
    Publish();
    std::lock_guard lock(mutex);
    withdrawn = true;
    for (size_t i = begun; i < jobs.size(); ++i) {
      Job& job = *jobs[i];
      if (job.state != Job::kQueued) continue;
      job.state = Job::kDone;
      job.result.skipped = true;
    }
  }

  static void Run(Job& job) {
    FileCopyResult r = CopyFileInto(job.pair->from, job.pair->to, job.name, job.follow,
                                    job.pair->fromDrive, job.pair->toDrive);
    job.result.error = r.error;
    job.result.sourceFailed = r.sourceFailed;
    job.result.bytes = r.bytes;
  }

  void Work() {
    std::unique_lock lock(mutex);
    Job* taken[kTake];
    for (;;) {
      while (begun < jobs.size() && jobs[begun]->state != Job::kQueued) ++begun;
      size_t count = 0;
      for (size_t i = begun; i < jobs.size() && count < kTake; ++i) {
        if (jobs[i]->state != Job::kQueued) continue;
        jobs[i]->state = Job::kTaken;
        taken[count++] = jobs[i].get();
      }
      if (count == 0) {
        if (closing) return;
        ++idle;
        work.wait(lock);
        --idle;
        continue;
      }
      lock.unlock();
      for (size_t i = 0; i < count; ++i) Run(*taken[i]);
      lock.lock();
      for (size_t i = 0; i < count; ++i) taken[i]->state = Job::kDone;
      // The caller waits for the oldest file only.
      if (waiting && jobs.front()->state == Job::kDone) finished.notify_one();
    }
  }

  void StartWorkers() {
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    unsigned workers = std::clamp(cores - 1, 1u, kMaxWorkers);
    for (unsigned i = 0; i < workers; ++i) threads.emplace_back([this] { Work(); });
  }

  // The pair for a source directory (its host path, its drive and, from a search, its
  // descriptor) and a target directory.
  int PairFor(const std::string& sourceHost, int sourceDrive, int sourceFd,
              std::string_view targetDir) {
    if (pair && pairSource == sourceHost && pairTarget == targetDir) return kOk;
    if (!pair && pairError && pairSource == sourceHost && pairTarget == targetDir) return pairError;
    pair.reset();
    pairSource = sourceHost;
    pairTarget.assign(targetDir);
    std::string pattern(targetDir);
    if (pattern.empty() || (pattern.back() != '\\' && pattern.back() != ':')) pattern += '\\';
    pattern += '*';
    Resolved r;
    pairError = Resolve(pattern, r, true);
    if (pairError == kFileNotFound) pairError = kPathNotFound;
    if (pairError) return pairError;
    auto made = std::make_shared<Pair>(r.hostDir);
    // Entries come that the held listing does not show: it is read again at the release.
    DropTable(r.hostDir, true);
    made->from = sourceFd >= 0 ? fcntl(sourceFd, F_DUPFD_CLOEXEC, 0)
                               : open(sourceHost.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    made->to = open(r.hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (made->from < 0 || made->to < 0) return pairError = FromErrno(errno, kPathNotFound);
    Drive& from = DriveAt(sourceDrive);
    Drive& to = DriveAt(r.drive);
    if (!from.DirectData() || !to.DirectData()) {
      made->fromDrive = &from;
      made->toDrive = &to;
    }
    pair = std::move(made);
    return kOk;
  }

  int Add(const SearchRec& rec, std::string_view targetDir) {
    const SearchState* s = rec.state.get();
    if (!s || s->next == 0) return kNoMoreFiles;
    uint32_t item = s->items[s->next - 1];
    if (item == SearchState::kDot || item == SearchState::kDotDot) return kAccessDenied;
    if (int err = PairFor(s->hostDir, s->drive, s->dirFd, targetDir)) return err;
    Queue(s->table->entries[item].hostName, rec.link);
    return kOk;
  }

  int Add(std::string_view source, std::string_view targetDir) {
    Resolved r;
    int err = Resolve(source, r);
    if (err) return err;
    if (r.device != Device::kNone || HasWildcards(r.lastDos) || r.parts.empty())
      return kAccessDenied;
    if (!r.exists) return kFileNotFound;
    if (r.type == DT_DIR) return kAccessDenied;
    if ((err = PairFor(r.hostDir, r.drive, -1, targetDir))) return err;
    // A link to a file copies as the file it shows.
    Queue(r.hostName, r.type == DT_LNK);
    return kOk;
  }

  void Queue(const std::string& hostName, bool follow) {
    auto job = std::make_unique<Job>();
    job->pair = pair;
    job->name = hostName;
    job->follow = follow;
    ++pending;
    // A drive that fails on purpose gets its files one at a time, in order.
    bool atOnce = pair->fromDrive != nullptr;
    if (atOnce) {
      Run(*job);
      job->state = Job::kDone;
    } else if (threads.empty()) {
      StartWorkers();
    }
    staged.push_back(std::move(job));
    if (atOnce || staged.size() >= kBatch) Publish();
  }

  bool Next(CopyResult& result, bool wait) {
    if (wait) Publish();
    std::unique_ptr<Job> front;
    {
      std::unique_lock lock(mutex);
      if (jobs.empty()) return false;  // none, or all still with the caller
      while (jobs.front()->state != Job::kDone) {
        if (!wait) return false;
        waiting = true;
        finished.wait(lock);
        waiting = false;
      }
      front = std::move(jobs.front());
      jobs.pop_front();
      if (begun > 0) --begun;
    }
    --pending;
    result = front->result;
    if (withdrawn && !result.skipped && result.error == kOk) {
      // Made by us moments ago, under a name that was free, in a directory the walk made.
      unlinkat(front->pair->to, front->name.c_str(), 0);
      result.skipped = true;
    }
    // The last file of a pair lets its directories go, here in the caller's thread.
    return true;
  }
};

FileCopier::FileCopier() : impl_(std::make_unique<Impl>()) {}
FileCopier::~FileCopier() = default;

int FileCopier::Add(const SearchRec& rec, std::string_view targetDir) {
  return impl_->Add(rec, targetDir);
}

int FileCopier::Add(std::string_view source, std::string_view targetDir) {
  return impl_->Add(source, targetDir);
}

size_t FileCopier::Pending() const {
  return impl_->pending;
}

bool FileCopier::Next(CopyResult& result, bool wait) {
  return impl_->Next(result, wait);
}

void FileCopier::Withdraw() {
  impl_->Withdraw();
}

void FileCopier::Release() {
  impl_->pair.reset();
  impl_->pairSource.clear();
  impl_->pairTarget.clear();
  impl_->pairError = kOk;
}

}  // namespace dos
