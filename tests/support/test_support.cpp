/*
 * Builds the files, directories and drive letters the tests run against, mostly with direct POSIX
 * calls, so that odd names, links and permissions are real ones on the host. Setup steps that
 * matter pass through Check, which throws and so fails the test at the broken step. A DriveMap
 * owns its temporary directories, keeps a list of letters and pushes that whole list into the DOS
 * drive table whenever it changes. Teardown runs the other way: the table is reset first, then
 * RemoveTree takes the directories, opening locked ones on its way down.
 */
#include "tests/support/test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/dos/dos.h"
#include "platform/dos/drive_table.h"

namespace kril::test {
namespace {

// Makes the directories in front of each slash, so "/tmp/a/b.txt" yields /tmp and /tmp/a but not
// b.txt. Results are ignored because an existing directory is the normal case.
void MakeParents(const std::string& path) {
  for (size_t i = 1; i < path.size(); ++i)
    if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0777);
}

// Unlike assert, this evaluates its argument in every build, so callers may put the working call
// itself inside it.
void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error("test fixture: " + what);
}

}  // namespace

TempDir::TempDir() {
  // An empty TMPDIR counts as unset; otherwise the directory would land in the file system's root.
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/kril-XXXXXX";
  // mkdtemp replaces the X's in place, which is why it gets the string's own buffer and path_ is
  // taken from it afterwards.
  Check(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  RemoveTree(path_);
}

std::string TempDir::Path(std::string_view relative) const {
  return path_ + "/" + std::string(relative);
}

void TempDir::Write(std::string_view relative, std::string_view contents) const {
  std::string p = Path(relative);
  MakeParents(p);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), std::streamsize(contents.size()));
  Check(bool(out), "write " + p);
}

std::string TempDir::Read(std::string_view relative) const {
  std::ifstream in(Path(relative), std::ios::binary);
  std::ostringstream s;
  // A file that cannot be opened delivers no characters, so the result is the same "" as for an
  // empty file; use Exists to tell them apart.
  s << in.rdbuf();
  return s.str();
}

void TempDir::MakeDir(std::string_view relative) const {
  std::string p = Path(relative);
  // The added slash makes MakeParents create the last component too.
  MakeParents(p + "/");
}

bool TempDir::Exists(std::string_view relative) const {
  struct stat st;
  return lstat(Path(relative).c_str(), &st) == 0;
}

void TempDir::OpenToAll() const {
  // mkdtemp creates the directory with mode 0700, which would keep the user nobody out.
  chmod(path_.c_str(), 0777);
}

void RemoveTree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    // A directory of mode 000, such as "locked" in the hostile tree, can be neither listed nor
    // emptied by an ordinary owner until this is done.
    chmod(path.c_str(), 0700);
    if (DIR* d = opendir(path.c_str())) {
      // The names are collected and the directory closed before recursing, so deep trees do not
      // pile up open descriptors and nothing is deleted under a running readdir.
      std::vector<std::string> names;
      while (dirent* de = readdir(d)) {
        std::string n = de->d_name;
        if (n != "." && n != "..") names.push_back(n);
      }
      closedir(d);
      for (auto& n : names) RemoveTree(path + "/" + n);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

DriveMap::DriveMap(std::string_view letters) {
  for (char c : letters) {
    // Held by pointer because TempDir cannot be copied or moved; the destructor deletes it.
    auto* dir = new TempDir;
    dirs_.push_back({c, dir});
    slots_.push_back({c, dir->path(), false});
  }
  Apply();
  if (!letters.empty()) {
    // Drives count from 0 for A, so "CD" selects drive 2.
    dos::SetCurrentDrive(letters[0] - 'A');
  }
}

DriveMap::~DriveMap() {
  dos::ResetDriveTable();
  for (auto& d : dirs_) delete d.second;
}

void DriveMap::Add(char letter, const std::string& hostDir, bool removable) {
  // Only slots_ gets the entry: the directory stays the caller's, is not deleted here, and Dir
  // throws for its letter.
  slots_.push_back({letter, hostDir, removable});
  Apply();
}

std::string DriveMap::Root(char letter) const {
  // Searched from the newest entry, so a letter added again gives its latest directory.
  for (auto it = slots_.rbegin(); it != slots_.rend(); ++it)
    if (it->letter == letter) return it->host;
  return {};
}

TempDir& DriveMap::Dir(char letter) {
  for (auto& d : dirs_)
    if (d.first == letter) return *d.second;
  throw std::runtime_error("test fixture: no temporary drive " + std::string(1, letter));
}

void DriveMap::Apply() {
  std::vector<dos::DriveMapping> table;
  for (auto& s : slots_) table.push_back({s.letter, s.host, s.removable});
  // Every current directory starts at the root of its (new) directory.
  dos::SetDriveTable({});
  dos::SetDriveTable(table);
}

void BuildHostileTree(const std::string& root) {
  auto file = [&](const std::string& name, std::string_view contents = {}) {
    std::string p = root + "/" + name;
    MakeParents(p);
    int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Check(fd >= 0, "create " + p);
    Check(write(fd, contents.data(), contents.size()) == ssize_t(contents.size()), "write " + p);
    close(fd);
  };
  auto link = [&](const std::string& target, const std::string& name) {
    // The target is stored as plain text and need not exist, which lets loop1 point to loop2
    // before loop2 is made.
    Check(symlink(target.c_str(), (root + "/" + name).c_str()) == 0, "symlink " + name);
  };
  mkdir(root.c_str(), 0755);
  for (const char* n :
       {"Grüße.txt", "日本語.txt", "naïve café.md", "a rather long file name with spaces.text",
        "readme.txt", "README.TXT", "ReadMe.txt", "$(touch pwned).txt", "a;b|c&d.txt", "`id`.sh",
        "quote's \"q\".txt", "-rf", "star*.txt", "what?.txt", "back\\slash", "new\nline",
        "bad\xff\xfe.txt", ".hidden", "subdir/inner.txt"})
    file(n);
  file(std::string(251, 'l') + ".txt");
  file("plain.txt", "plain\n");
  file("tool", "#!/bin/sh\necho tool\n");
  chmod((root + "/tool").c_str(), 0755);
  mkdir((root + "/.config").c_str(), 0755);
  link("no-such-target", "dangling");
  link("loop2", "loop1");
  link("loop1", "loop2");
  link("self", "self");
  link("subdir", "dirlink");
  link("plain.txt", "filelink.txt");
  Check(mkfifo((root + "/fifo").c_str(), 0644) == 0, "mkfifo");
  file("unreadable.txt", "secret\n");
  chmod((root + "/unreadable.txt").c_str(), 0);
  // The inner file has to be written before the directory loses its permissions.
  file("locked/inside.txt", "inside\n");
  chmod((root + "/locked").c_str(), 0);
}

const std::string& SharedHostileTree() {
  static TempDir dir;
  // The initializer runs once, after dir exists; both must stay static because callers keep a
  // reference.
  static const std::string root = [] {
    std::string r = dir.Path("hostile");
    BuildHostileTree(r);
    return r;
  }();
  return root;
}

std::string AddSparseFile(const std::string& root, std::string_view name, unsigned long long size) {
  std::string p = root + "/" + std::string(name);
  int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Check(fd >= 0, "create " + p);
  // One byte at offset size - 1 sets the length and leaves a hole before it, so size must be at
  // least 1.
  Check(pwrite(fd, "x", 1, off_t(size - 1)) == 1, "sparse write " + p);
  close(fd);
  return p;
}

std::string AddManyEntries(const std::string& root, std::string_view name, int count) {
  std::string dir = root + "/" + std::string(name);
  mkdir(dir.c_str(), 0755);
  char entry[32];
  for (int i = 0; i < count; ++i) {
    // Entry 0 stays a file; a count of 50000 gives 4999 directories and 45001 files.
    if (i % 10 == 0 && i) {
      snprintf(entry, sizeof entry, "/d%05d", i);
      mkdir((dir + entry).c_str(), 0755);
      continue;
    }
    snprintf(entry, sizeof entry, "/f%05d.dat", i);
    int fd = open((dir + entry).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Check(fd >= 0, "create many");
    close(fd);
  }
  return dir;
}

int RunAsNobody(const std::function<int()>& body) {
  struct passwd* pw = getpwnam("nobody");
  uid_t uid = pw ? pw->pw_uid : 65534;
  gid_t gid = pw ? pw->pw_gid : 65534;
  if (geteuid() != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // Groups go first and the user id last, since after setuid the process may no longer change
    // its groups. Status 200 is reserved for a failure here, so a body must not return it.
    if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(200);
    // _exit skips static destructors, so the child does not try to remove the parent's shared
    // tree.
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status)) return -1;
  int code = WEXITSTATUS(status);
  return code == 200 ? -1 : code;
}

void CopyHomeFolder(const std::string& directory, bool withSetup) {
  namespace fs = std::filesystem;
  auto names = [](std::string_view list) {
    std::vector<std::string> out;
    for (size_t start = 0; start <= list.size();) {
      size_t comma = std::min(list.find(',', start), list.size());
      // Empty pieces are dropped: "A,,B" gives A and B, and an empty list gives nothing.
      if (comma > start) out.emplace_back(list.substr(start, comma - start));
      start = comma + 1;
    }
    return out;
  };
  fs::create_directories(directory);
  for (const std::string& program : names(KRIL_SHIPPED_PROGRAMS)) {
    fs::path from = fs::path(KRIL_HOME_DIR) / program;
    // A program that was not built is passed over, while a missing data file below makes copy_file
    // throw.
    if (fs::is_regular_file(from))
      fs::copy_file(from, fs::path(directory) / program, fs::copy_options::overwrite_existing);
  }
  // The list of what the folder ships, made by the build, from which user homes are seeded.
  fs::path list = fs::path(KRIL_HOME_DIR) / "kril.lst";
  if (fs::is_regular_file(list))
    fs::copy_file(list, fs::path(directory) / "kril.lst", fs::copy_options::overwrite_existing);
  for (const std::string& data : names(KRIL_SHIPPED_DATA)) {
    if (data == "kril.cfg" && !withSetup) continue;
    fs::copy_file(fs::path(KRIL_DATA_DIR) / data, fs::path(directory) / data,
                  fs::copy_options::overwrite_existing);
  }
}

}  // namespace kril::test
