// The home folder of the programs: their own folder when it is the user's alone and no
// install, else a per-user folder seeded with links to the programs and copies of the
// files the build shipped.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos/host_path.h"

namespace dos {
namespace {

// Parents as the user's umask allows, the folder itself private.
bool MakeDirs(const std::string& path, mode_t mode = 0700) {
  if (path.empty()) return false;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeDirs(path.substr(0, slash), 0777))
    return false;
  return mkdir(path.c_str(), mode) == 0 || errno == EEXIST;
}

bool CopyFile(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(in);
    return false;
  }
  // O_EXCL: a file the user already has is never replaced, nor anything planted there.
  int out =
      open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 0666);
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

// What the home folder of an install ships, from the list the build made.
struct Shipped {
  std::vector<std::string> programs, files;
  bool installed = false;  // the list of an installed folder
};

// The state and spool files a run leaves in a home folder, and temporaries ("*$").
bool IsStateFile(std::string name) {
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  for (const char* state : {"kril.cfg", "kril.tmp", "kril.sel", "kril.mem", "kril.prn", "temp.bat"})
    if (name == state) return true;
  return name.empty() || name.back() == '$' || name == kShippedList;
}

// A folder of an older build has no list: its programs (executables) and other plain
// files stand in for one, state files left out.
Shipped ListedShipped(const std::string& dir) {
  Shipped s;
  DIR* d = opendir(dir.c_str());
  if (!d) return s;
  while (dirent* entry = readdir(d)) {
    std::string name = entry->d_name;
    struct stat st;
    if (name == "." || name == ".." || IsStateFile(name)) continue;
    if (lstat((dir + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    (st.st_mode & 0111 ? s.programs : s.files).push_back(name);
  }
  closedir(d);
  return s;
}

Shipped ReadShipped(const std::string& dir) {
  Shipped s;
  std::ifstream list(dir + "/" + kShippedList);
  if (!list) return ListedShipped(dir);
  for (std::string line; std::getline(list, line);) {
    // Names only, never paths: a list cannot reach outside its folder.
    auto name = [&](size_t at) {
      std::string n = line.substr(at);
      return n.empty() || n == "." || n == ".." || n.find('/') != std::string::npos ? "" : n;
    };
    if (line.rfind("program ", 0) == 0 && !name(8).empty()) s.programs.push_back(name(8));
    if (line.rfind("file ", 0) == 0 && !name(5).empty()) s.files.push_back(name(5));
    if (line == "installed") s.installed = true;
  }
  return s;
}

std::string UserHomeFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data == '/') return std::string(data) + "/kril";
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return std::string(home) + "/.local/share/kril";
  return {};
}

std::string Trimmed(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// A private folder for this run when no folder is safe to use: nothing of it lasts, but
// nobody else can reach into it.
std::string PrivateFallback(const std::string& programDir) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/kril-XXXXXX";
  if (!mkdtemp(pattern.data())) return programDir;
  PrepareUserHome(programDir, pattern);
  return pattern;
}

// Fills a folder other than the install's and tells whether it is a safe home. A folder
// that exists already is judged first: one that others may write gets nothing put in it.
bool SeededSafely(const std::string& programDir, const std::string& dir) {
  struct stat st;
  if (lstat(dir.c_str(), &st) == 0 && !SafeHomeFolder(dir)) return false;
  return PrepareUserHome(programDir, dir) && SafeHomeFolder(dir);
}

}  // namespace

bool SafeHomeFolder(const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (st.st_uid != geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) return false;
  return access(dir.c_str(), W_OK | X_OK) == 0;
}

std::string ChooseHomeFolder(const std::string& programDir) {
  const char* setting = std::getenv("KRIL_HOME");
  if (setting && *setting == '/') {
    std::string chosen = Trimmed(setting);
    if (chosen == programDir ? SafeHomeFolder(chosen) : SeededSafely(programDir, chosen))
      return chosen;
  }
  // The programs' own folder is the home of a copy that is the user's alone (a build tree,
  // an unpacked folder), never of an install, which root's state would otherwise leak from.
  if (!ReadShipped(programDir).installed && SafeHomeFolder(programDir)) return programDir;
  std::string user = Trimmed(UserHomeFolder());
  if (!user.empty() && user != programDir && SeededSafely(programDir, user)) return user;
  return PrivateFallback(programDir);
}

std::string ProgramDirHost() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "/";
  std::string path(buf, size_t(n));
  size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string HomeDirHost() {
  static const std::string home = ChooseHomeFolder(ProgramDirHost());
  return home;
}

bool PrepareUserHome(const std::string& installDir, const std::string& userDir) {
  if (!MakeDirs(userDir)) return false;
  Shipped shipped = ReadShipped(installDir);
  for (const std::string& name : shipped.programs) {
    std::string from = installDir + "/" + name, to = userDir + "/" + name;
    // Programs are links, so an update of the install reaches every user at once.
    char target[PATH_MAX];
    ssize_t n = readlink(to.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, size_t(n)) == from) continue;
    struct stat mine;
    if (lstat(to.c_str(), &mine) == 0 && !S_ISLNK(mine.st_mode)) continue;  // the user's own
    unlink(to.c_str());
    if (symlink(from.c_str(), to.c_str()) != 0) return false;
  }
  for (const std::string& name : shipped.files) {
    struct stat mine;
    std::string to = userDir + "/" + name;
    if (lstat(to.c_str(), &mine) != 0) CopyFile(installDir + "/" + name, to);
  }
  return access(userDir.c_str(), W_OK) == 0;
}

}  // namespace dos
