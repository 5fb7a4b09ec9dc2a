// Host processes: argument vectors, system programs, and jobs on the terminal.
#include "platform/command/launch.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/dos/host_path.h"

namespace dos::launch {
namespace {

constexpr std::array<const char*, 7> kSystemPrograms = {
    "kril", "krilmain", "krilview", "kriledit", "command", "lcopy", "mem"};

// A path that cannot be resolved comes back unchanged, so callers then compare it as typed.
std::string RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  if (!realpath(path.c_str(), buffer)) return path;
  return buffer;
}

// With SIGTTOU blocked, a process outside the foreground group can call tcsetpgrp without being
// stopped. Passing false unblocks outright instead of restoring an earlier mask, so pairs must not
// be nested.
void BlockTtou(bool block) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTTOU);
  sigprocmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

bool HoldsTerminal() {
  return isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp();
}

}  // namespace

bool IsSystemProgram(const std::string& hostPath) {
  std::string real = RealPath(hostPath);
  size_t slash = real.rfind('/');
  if (slash == std::string::npos) return false;
  std::string dir = slash == 0 ? "/" : real.substr(0, slash);
  std::string name = real.substr(slash + 1);
  // Both sides are resolved, so a symbolic link elsewhere that leads to one of these programs
  // counts, while a file of the same name in another directory does not.
  if (dir != RealPath(HomeDirHost()) && dir != RealPath(ProgramDirHost())) return false;
  for (const char* program : kSystemPrograms)
    if (name == program) return true;
  return false;
}

std::vector<std::string> SplitBlanks(std::string_view tail) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && static_cast<unsigned char>(tail[i]) <= ' ') ++i;
    size_t start = i;
    while (i < tail.size() && static_cast<unsigned char>(tail[i]) > ' ') ++i;
    if (i > start) words.emplace_back(tail.substr(start, i - start));
  }
  return words;
}

std::vector<std::string> SplitQuoted(std::string_view tail) {
  std::vector<std::string> words;
  for (TypedWord& word : SplitTypedWords(tail)) words.push_back(std::move(word.text));
  return words;
}

std::vector<std::string> ChildArguments(const std::string& hostPath, std::string_view tail) {
  std::vector<std::string> argv = {hostPath};
  if (IsSystemProgram(hostPath)) {
    for (std::string& word : SplitBlanks(tail)) argv.push_back(std::move(word));
  } else {
    for (const TypedWord& word : SplitTypedWords(tail))
      for (std::string& arg : HostArguments(word.text, word.quoted)) argv.push_back(std::move(arg));
  }
  return argv;
}

std::string CurrentHostDir() {
  std::string host;
  if (HostPathOf(".", host) != kOk) return "/";
  return host;
}

bool IsExecutableFile(const std::string& hostPath) {
  struct stat st;
  // The regular-file test is needed because X_OK also succeeds on a directory that may be
  // searched.
  return stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         access(hostPath.c_str(), X_OK) == 0;
}

pid_t Job::Fork(int in, int out, const std::vector<int>& closeFds) {
  // Decided once, at the first member: afterwards the terminal belongs to the job's group and the
  // same test would fail for the later stages.
  if (members_.empty()) jobControl_ = HoldsTerminal();
  std::fflush(nullptr);  // buffered output must not be written twice
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (jobControl_) {
      // group_ is still 0 for the first member, which so founds a group under its own pid. The
      // parent makes the matching call, so the group is in place whichever process runs first.
      setpgid(0, group_);
      // A member of a background group may not take the terminal without this.
      BlockTtou(true);
      if (group_ == 0) tcsetpgrp(STDIN_FILENO, getpgrp());
    }
    // Dispositions the interpreter changed must not reach the program: an ignored
    // signal stays ignored through execve.
    for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU}) signal(sig, SIG_DFL);
    // The signal mask survives both fork and execve, so the SIGTTOU block above would otherwise
    // reach the program.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (in >= 0 && in != STDIN_FILENO) dup2(in, STDIN_FILENO);
    if (out >= 0 && out != STDOUT_FILENO) dup2(out, STDOUT_FILENO);
    // Closed only after dup2, since the list may hold the very descriptors just copied onto
    // standard input and output.
    for (int fd : closeFds)
      if (fd > STDERR_FILENO) close(fd);
    return 0;
  }
  if (jobControl_) {
    setpgid(pid, group_ == 0 ? pid : group_);
    if (group_ == 0) {
      group_ = pid;
      BlockTtou(true);
      tcsetpgrp(STDIN_FILENO, group_);
      BlockTtou(false);
    }
  }
  members_.push_back(pid);
  return pid;
}

int Job::Wait() {
  int code = 0;
  for (size_t i = 0; i < members_.size(); ++i) {
    int status = 0;
    for (;;) {
      // WUNTRACED reports stopped members too; without it a stop by Ctrl-Z would leave this wait
      // hanging.
      pid_t done = waitpid(members_[i], &status, WUNTRACED);
      if (done < 0 && errno == EINTR) continue;
      if (done < 0) {
        // Has the form of a normal exit with code 127, so the decoding below needs no special
        // case.
        status = 127 << 8;
        break;
      }
      // DOS has no suspended programs: a job stopped by Ctrl-Z goes on running.
      if (WIFSTOPPED(status)) {
        if (jobControl_) {
          BlockTtou(true);
          tcsetpgrp(STDIN_FILENO, group_);
          BlockTtou(false);
          // The negative id signals the whole group, so every stage of a pipe resumes. The
          // terminal is handed over first, or a resumed reader could stop again.
          kill(-group_, SIGCONT);
        } else {
          kill(members_[i], SIGCONT);
        }
        continue;
      }
      break;
    }
    if (i + 1 == members_.size()) {
      interrupted_ = WIFSIGNALED(status) && WTERMSIG(status) == SIGINT;
      // A last member killed by SIGINT (2) gives 130. One that catches the signal and exits by
      // itself gives its own code and does not count as interrupted.
      code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
  }
  if (jobControl_) {
    BlockTtou(true);
    tcsetpgrp(STDIN_FILENO, getpgrp());
    BlockTtou(false);
  }
  members_.clear();
  group_ = 0;
  return code;
}

void ExecChild(const Child& child) {
  if (chdir(child.hostDir.c_str()) != 0 && chdir("/") != 0) _exit(127);
  std::vector<std::string> env = ChildEnvironment();
  env.push_back(std::string(kTailVariable) + "=" + child.tail);
  // execve keeps the process id, so the id taken here is the one the started program sees as its
  // own.
  env.push_back(std::string(kTailPidVariable) + "=" + std::to_string(getpid()));
  std::vector<char*> envp;
  // These pointers lead into the strings of env, which must not grow or change from here on.
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = child.argv;
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  execve(child.hostPath.c_str(), argv.data(), envp.data());
  // _exit skips the exit handlers and stdio buffers inherited from the interpreter. 127 means the
  // file was not found, 126 that it could not be started for another reason.
  _exit(errno == ENOENT ? 127 : 126);
}

}  // namespace dos::launch
