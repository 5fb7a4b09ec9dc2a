// The program's own path and command tail, and load-and-execute.
#include "platform/command/process.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/command/launch.h"
#include "platform/dos/dos.h"
#include "platform/dos/host_path.h"

namespace dos {
namespace {

// Set by Exec once a child has been waited for; an Exec that fails earlier leaves the previous
// program's code here.
int g_exitCode = 0;

std::string OwnHostPath() {
  char buffer[PATH_MAX];
  // readlink writes no terminating NUL, so the string is built from the returned length; a failure
  // gives an empty path.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

}  // namespace

std::string ProgramPath() {
  std::string host = OwnHostPath();
  // Over a system-wide install the program is seen in the per-user home folder, where a
  // link stands for it, so HomeDir is the user's own.
  std::string home = HomeDirHost(), installed = ProgramDirHost();
  // Only the file name is kept: /opt/x/mem with the home /home/u/x becomes /home/u/x/mem.
  if (!host.empty() && home != installed) host = home + host.substr(host.rfind('/'));
  std::string dosPath;
  if (host.empty() || DosPathOf(host, dosPath) != kOk) return {};
  return dosPath;
}

std::string CommandTail() {
  const char* tail = std::getenv(launch::kTailVariable);
  const char* pid = std::getenv(launch::kTailPidVariable);
  // Child processes inherit the environment, so the tail counts only if the pid stored beside it
  // is our own; otherwise one meant for an ancestor would be taken.
  if (tail && pid && std::to_string(getpid()) == pid) return tail;
  // Started by a host program: the words it gave, joined with single blanks.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string joined;
  // Starting at the NUL that ends argv[0] skips the program name. For "mem\0/C\0" start is 3 and
  // end is 6, which yields "/C"; then start + 1 equals the size of 7 and the loop stops.
  size_t start = all.find('\0');
  while (start != std::string::npos && start + 1 < all.size()) {
    size_t end = all.find('\0', start + 1);
    if (end == std::string::npos) end = all.size();
    if (!joined.empty()) joined += ' ';
    joined += all.substr(start + 1, end - start - 1);
    start = end;
  }
  return joined;
}

int ParamCount() {
  return static_cast<int>(launch::SplitBlanks(CommandTail()).size());
}

std::string ParamStr(int index) {
  if (index == 0) return ProgramPath();
  std::vector<std::string> words = launch::SplitBlanks(CommandTail());
  // Words count from 1, so an index equal to the word count is still valid; outside the range the
  // result is empty.
  if (index < 0 || static_cast<size_t>(index) > words.size()) return {};
  return words[static_cast<size_t>(index) - 1];
}

int Exec(std::string_view program, std::string_view tail) {
  std::string host;
  int err = HostPathOf(program, host);
  // Callers see just two path errors: whatever is not kPathNotFound is reported as kFileNotFound.
  if (err != kOk) return err == kPathNotFound ? kPathNotFound : kFileNotFound;
  if (!launch::IsExecutableFile(host)) return kFileNotFound;
  launch::Child child;
  child.hostPath = host;
  child.argv = launch::ChildArguments(host, tail);
  child.tail = std::string(tail);
  child.hostDir = launch::CurrentHostDir();
  launch::Job job;
  pid_t pid = job.Fork(-1, -1, {});
  if (pid < 0) return kInsufficientMemory;
  // Only the forked child sees pid 0; the parent goes on to wait for it.
  if (pid == 0) launch::ExecChild(child);
  g_exitCode = job.Wait();
  return kOk;
}

int ExitCode() {
  return g_exitCode;
}

}  // namespace dos
