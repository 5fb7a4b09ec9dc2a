/*
 * Builds test files and trees with plain host calls, then runs the file engines or an outside
 * program on them. Callers give host paths throughout; each engine wrapper turns them into DOS
 * paths on C:, so StartDos has to run before any wrapper. The wrappers reduce an engine's result
 * to its code and add the step for the tree's top directory, which they make or remove themselves.
 */
#include "bench/fileops/bench_data.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "fileops/engines/copy_engine.h"
#include "fileops/engines/tree_engine.h"
#include "platform/dos/dos.h"
#include "platform/dos/drive_table.h"

using namespace krilmain;

extern char** environ;

namespace fileopsbench {

void StartDos() {
  // Later calls leave the drive table as the first one set it.
  static bool started = false;
  if (!started) {
    // The engines need only the DOS services, which keep the current drive and directories
    // themselves where no PC is set up. The data lies under C:, the host's root: no other
    // drive, so no home folder or mount points are looked for before the timed work.
    dos::SetDriveTable({{'C', "/", false}});
  }
  started = true;
}

// "/tmp/a.dat" becomes "C:\TMP\A.DAT". A bare name gets the drive too: "a.dat" becomes "C:A.DAT".
std::string DosPath(const std::string& host) {
  std::string dos = "C:";
  for (char c : host) dos += c == '/' ? '\\' : static_cast<char>(std::toupper(c));
  return dos;
}

void MakeFile(const std::string& path, uint64_t bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  std::vector<char> block(1 << 20);
  // The fixed seed gives the same bytes on every run.
  uint32_t x = 12345;
  for (char& c : block) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  for (uint64_t done = 0; done < bytes;) {
    // The last write is cut to fit: 2.5 MiB goes out as 1, 1 and 0.5 MiB.
    size_t n = static_cast<size_t>(std::min<uint64_t>(block.size(), bytes - done));
    if (write(fd, block.data(), n) != static_cast<ssize_t>(n)) break;
    done += n;
    // After a full block the index is 0, so the first byte toggles and neighbouring blocks differ.
    block[done % block.size()] ^= 0x5A;
  }
  close(fd);
}

void MakeTree(const std::string& root, int files, int dirs) {
  mkdir(root.c_str(), 0755);
  char data[512];
  std::memset(data, 'k', sizeof data);
  for (int d = 0; d < dirs; ++d) {
    char dir[64];
    std::snprintf(dir, sizeof dir, "/d%05d", d);
    std::string dpath = root + dir;
    mkdir(dpath.c_str(), 0755);
    // Deals the files out in turn: with 5 files and 2 directories, d00000 gets 0, 2 and 4, and
    // d00001 gets 1 and 3.
    for (int f = d; f < files; f += dirs) {
      char name[64];
      std::snprintf(name, sizeof name, "/f%06d.dat", f);
      int fd = open((dpath + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) continue;
      if (write(fd, data, sizeof data) < 0) perror("write");
      close(fd);
    }
  }
}

void RemoveHostTree(const std::string& path) {
  std::error_code ec;
  // The error_code overload reports failures through ec instead of throwing, and a missing path is
  // no error, so this can also clear leftovers before a run.
  std::filesystem::remove_all(path, ec);
}

int RunProgram(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // The peers' output (du's figures) is not part of the report.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  // Returns the error number directly rather than through errno. The actions are destroyed before
  // it is tested, so both outcomes release them.
  int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  // A program ended by a signal gives -1, the same as one that never started.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int EngineCopyFile(const std::string& file, const std::string& dir) {
  size_t slash = file.rfind('/');
  // The directory part keeps its final slash: "/tmp/a/big.dat" gives "C:\TMP\A\" and "C:BIG.DAT",
  // whose "C:" is dropped by substr(2) below.
  std::string from = DosPath(file.substr(0, slash + 1)), name = DosPath(file.substr(slash + 1));
  OpProgress progress;
  return CopyFile(from, DosPath(dir) + "\\", name.substr(2), progress).code;
}

int EngineCopyTree(const std::string& source, const std::string& target) {
  // If the target cannot be made, the engine is not run.
  if (dos::MkDir(DosPath(target)) != dos::kOk) return kOpMakeDir;
  OpProgress progress;
  return CopyTree(DosPath(source), DosPath(target), progress).code;
}

int EngineMoveTree(const std::string& source, const std::string& target) {
  if (dos::MkDir(DosPath(target)) != dos::kOk) return kOpMakeDir;
  OpProgress progress;
  OpResult result = MoveTree(DosPath(source), DosPath(target), progress);
  // The source's own directory is removed only after a successful move, so an engine error keeps
  // its own code.
  if (result.ok() && dos::RmDir(DosPath(source)) != dos::kOk) return kOpDelete;
  return result.code;
}

int EngineDeleteTree(const std::string& tree) {
  OpProgress progress;
  OpResult result = DeleteTree(DosPath(tree), progress);
  // RmDir takes away the top directory once the engine has succeeded; failing that counts as a
  // failed delete.
  if (result.ok() && dos::RmDir(DosPath(tree)) != dos::kOk) return kOpDelete;
  return result.code;
}

uint64_t EngineCount(const std::string& tree) {
  TreeCounts counts;
  CountTree(DosPath(tree), counts);
  return counts.files + counts.dirs;
}

}  // namespace fileopsbench
