// LCOPY source target [/R]: copies a file, or with /R a directory tree, into the target
// directory, keeping dates and attributes and printing one line per file (its DOS path).
// The arguments are DOS paths; the copy itself works on the host (copy_tree.h), so every
// entry keeps its exact host name and links are recreated, never followed.
#include "platform/command/lcopy/lcopy.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/command/launch.h"
#include "platform/command/lcopy/copy_tree.h"
#include "platform/command/process.h"
#include "platform/command/text.h"
#include "platform/dos/dos.h"
#include "platform/dos/host_path.h"
#include "platform/pc/pc.h"

namespace {

void Fail(const std::string& text) {
  std::fflush(stdout);
  std::fputs(text.c_str(), stderr);
  std::fputs("\r\n", stderr);
}

std::string Join(const std::string& dir, const std::string& name) {
  return !dir.empty() && dir.back() == '\\' ? dir + name : dir + "\\" + name;
}

std::string NameOf(const std::string& path) {
  return path.substr(path.find_last_of("\\:") + 1);
}

std::string ParentOf(const std::string& hostPath) {
  size_t slash = hostPath.rfind('/');
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

// True when the host directory `target` is `tree` or lies inside it, whatever path leads
// there (links, other drives): the identities of the target and each of its real parents.
bool InsideTree(const std::string& tree, const std::string& target) {
  struct stat treeStat;
  char real[PATH_MAX];
  if (stat(tree.c_str(), &treeStat) != 0 || !realpath(target.c_str(), real)) return false;
  std::string dir = real;
  for (;;) {
    struct stat st;
    if (stat(dir.c_str(), &st) == 0 && st.st_dev == treeStat.st_dev && st.st_ino == treeStat.st_ino)
      return true;
    if (dir == "/") return false;
    dir = ParentOf(dir);
  }
}

}  // namespace

int LcopyMain(int, char**) {
  // A deep tree holds two directories open per level.
  rlimit files;
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 1 << 16);
    setrlimit(RLIMIT_NOFILE, &files);
  }
  pc::AttachInherited();
  std::vector<std::string> args;
  bool recursive = false;
  for (const std::string& word : dos::launch::SplitBlanks(dos::CommandTail())) {
    if (word.size() == 2 && word[0] == '/' && command::UpperChar(word[1]) == 'R')
      recursive = true;
    else
      args.push_back(word);
  }
  if (args.size() != 2) {
    Fail("Usage: LCOPY source target [/R]");
    return 1;
  }
  std::string source, target;
  uint8_t attr = 0, targetAttr = 0;
  if (dos::FullPath(args[0], source) != dos::kOk || dos::GetAttr(source, attr) != dos::kOk) {
    Fail("File not found - " + args[0]);
    return 1;
  }
  if (dos::FullPath(args[1], target) != dos::kOk ||
      (target.size() > 3 &&
       (dos::GetAttr(target, targetAttr) != dos::kOk || !(targetAttr & dos::kDirectory)))) {
    Fail("Invalid target directory - " + args[1]);
    return 1;
  }
  if (NameOf(source).empty()) {
    Fail("Cannot copy a drive's root - " + source);
    return 1;
  }
  std::string destination = Join(target, NameOf(source));
  std::string hostSource, hostTarget;
  if (dos::HostPathOf(source, hostSource) != dos::kOk ||
      dos::HostPathOf(target, hostTarget) != dos::kOk) {
    Fail("File not found - " + args[0]);
    return 1;
  }
  // The copy takes exactly the source's host name, so case twins stay two files.
  std::string name = hostSource.substr(hostSource.rfind('/') + 1);
  lcopy::Copier copier;
  if (attr & dos::kDirectory) {
    if (!recursive) {
      Fail("Directory needs /R - " + source);
      return 1;
    }
    // Copying a tree into itself would never end.
    std::string dest = destination + "\\";
    if (dest.compare(0, source.size() + 1, source + "\\") == 0 || destination == source ||
        InsideTree(hostSource, hostTarget)) {
      Fail("Cannot copy a directory into itself - " + source);
      return 1;
    }
    copier.CopyTree(ParentOf(hostSource), hostTarget, name, source, destination);
  } else {
    dos::FileId a, b;
    if (dos::GetFileId(source, a) == dos::kOk && dos::GetFileId(destination, b) == dos::kOk &&
        a == b) {
      Fail("File cannot be copied onto itself - " + source);
    } else {
      copier.CopyFile(ParentOf(hostSource), hostTarget, name, source, destination);
    }
  }
  char summary[64];
  std::snprintf(summary, sizeof summary, "%9d File(s) copied", copier.copied());
  std::fputs(summary, stdout);
  std::fputs("\r\n", stdout);
  std::fflush(stdout);
  return copier.failed() || (!(attr & dos::kDirectory) && copier.copied() == 0) ? 1 : 0;
}
