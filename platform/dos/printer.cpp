// The printer device LPT1 (and PRN): where its bytes go is a platform setting.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/host_path.h"
#include "platform/dos/internal.h"

namespace dos::detail {
namespace {

constexpr const char* kPrinterVariable = "KRIL_PRINTER";
std::string g_spool;  // a test's own spool file instead of the home folder's

// "|lpr -P office": the words of the command, split at blanks.
int StartPipe(std::string_view command, PrinterSink& sink) {
  std::vector<std::string> words;
  for (size_t i = 0; i < command.size();) {
    while (i < command.size() && command[i] == ' ') ++i;
    size_t j = i;
    while (j < command.size() && command[j] != ' ') ++j;
    if (j > i) words.emplace_back(command.substr(i, j - i));
    i = j;
  }
  if (words.empty()) return kWriteFault;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return kWriteFault;
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return kWriteFault;
  }
  if (pid == 0) {
    dup2(fds[0], 0);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(fds[0]);
  sink.fd = fds[1];
  sink.pid = pid;
  return kOk;
}

// The spool file of the home folder: appended to, created private, never through a link
// nor into anything but a plain file of the user's own (a link or FIFO planted under its
// name must not take what is printed).
int ConnectSpool(const std::string& path, PrinterSink& sink) {
  int fd =
      open(path.c_str(),
           O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) return kWriteFault;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    close(fd);
    return kWriteFault;
  }
  sink.fd = fd;
  return kOk;
}

int Connect(PrinterSink& sink) {
  const char* setting = getenv(kPrinterVariable);
  if (!setting || !*setting)
    return ConnectSpool(g_spool.empty() ? HomeDirHost() + "/KRIL.PRN" : g_spool, sink);
  std::string target = setting;
  if (target[0] == '|') return StartPipe(std::string_view(target).substr(1), sink);
  // A device is opened as it is (a missing printer must not become a file in /dev); a
  // spool file is created when needed and appended to, never overwritten.
  struct stat st;
  bool device = target.compare(0, 5, "/dev/") == 0 ||
                (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode));
  int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | (device ? 0 : O_CREAT | O_APPEND);
  sink.fd = open(target.c_str(), flags, 0600);
  return sink.fd < 0 ? kWriteFault : kOk;
}

}  // namespace

void UseSpoolFile(const std::string& hostPath) {
  g_spool = hostPath;
}

int PrinterWrite(PrinterSink& sink, const void* buffer, size_t count, size_t& done) {
  done = 0;
  if (sink.fd < 0) {
    int err = Connect(sink);
    if (err) return err;
  }
  // A spooler that exits early must fail the write, not kill us with SIGPIPE.
  sigset_t pipeSet, old;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  int result = kOk;
  const char* p = static_cast<const char*>(buffer);
  while (done < count) {
    ssize_t n = write(sink.fd, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      result = kWriteFault;
      break;
    }
    done += size_t(n);
  }
  if (result != kOk && errno == EPIPE) {
    timespec zero{0, 0};
    sigtimedwait(&pipeSet, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return result;
}

int PrinterClose(PrinterSink& sink) {
  int result = kOk;
  if (sink.fd >= 0 && close(sink.fd) != 0) result = kWriteFault;
  if (sink.pid > 0) {
    int status = 0;
    while (waitpid(sink.pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  sink = PrinterSink{};
  return result;
}

}  // namespace dos::detail
