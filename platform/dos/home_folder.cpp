// The home folder of the programs: where they are installed, or a per-user folder over a
// system-wide install that the user cannot write.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/dos/host_path.h"

namespace dos {
namespace {

bool MakeDirs(const std::string& path) {
  if (path.empty()) return false;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeDirs(path.substr(0, slash))) return false;
  return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool CopyFile(const std::string& from, const std::string& to, mode_t mode) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  // O_EXCL: a file the user already has is never replaced.
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0666);
  if (out < 0) {
    close(in);
    return false;
  }
  char buffer[65536];
  bool ok = true;
  for (ssize_t n; ok && (n = read(in, buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      ok = errno == EINTR;
      continue;
    }
    for (ssize_t done = 0; ok && done < n;) {
      ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0 && errno != EINTR) ok = false;
      if (w > 0) done += w;
    }
  }
  close(in);
  if (close(out) != 0) ok = false;
  if (!ok) unlink(to.c_str());
  return ok;
}

std::string UserHomeFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data == '/') return std::string(data) + "/kril";
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return std::string(home) + "/.local/share/kril";
  return {};
}

std::string ChooseHomeFolder() {
  std::string install = ProgramDirHost();
  const char* setting = std::getenv("KRIL_HOME");
  std::string user = setting && *setting == '/' ? setting : "";
  if (user.empty()) {
    if (access(install.c_str(), W_OK) == 0) return install;
    user = UserHomeFolder();
  }
  while (user.size() > 1 && user.back() == '/') user.pop_back();
  if (user.empty() || user == install || !PrepareUserHome(install, user)) return install;
  return user;
}

}  // namespace

std::string ProgramDirHost() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "/";
  std::string path(buf, size_t(n));
  size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string HomeDirHost() {
  static const std::string home = ChooseHomeFolder();
  return home;
}

bool PrepareUserHome(const std::string& installDir, const std::string& userDir) {
  if (!MakeDirs(userDir)) return false;
  DIR* dir = opendir(installDir.c_str());
  if (!dir) return false;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string from = installDir + "/" + name, to = userDir + "/" + name;
    struct stat st;
    if (stat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (st.st_mode & 0111) {
      // Programs are links, so an update of the install reaches every user at once.
      char target[PATH_MAX];
      ssize_t n = readlink(to.c_str(), target, sizeof target - 1);
      if (n > 0 && std::string(target, size_t(n)) == from) continue;
      struct stat mine;
      if (lstat(to.c_str(), &mine) == 0 && !S_ISLNK(mine.st_mode)) continue;  // the user's own
      unlink(to.c_str());
      if (symlink(from.c_str(), to.c_str()) != 0) {
        closedir(dir);
        return false;
      }
    } else {
      CopyFile(from, to, st.st_mode);
    }
  }
  closedir(dir);
  return access(userDir.c_str(), W_OK) == 0;
}

}  // namespace dos
