// LCOPY source target [/R]: copies a file, or with /R a directory tree, into the target
// directory, keeping dates and attributes and printing one line per file. Files go
// through the DOS services, so long host names survive; links are recreated, never
// followed.
#include "platform/command/lcopy/lcopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/command/launch.h"
#include "platform/command/process.h"
#include "platform/command/text.h"
#include "platform/dos/dos.h"
#include "platform/dos/host_path.h"
#include "platform/pc/pc.h"

namespace {

int g_copied = 0;
bool g_failed = false;

void Line(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fputs("\r\n", stdout);
}

void Fail(const std::string& text) {
  std::fflush(stdout);
  std::fputs(text.c_str(), stderr);
  std::fputs("\r\n", stderr);
  g_failed = true;
}

std::string Join(const std::string& dir, const std::string& name) {
  return !dir.empty() && dir.back() == '\\' ? dir + name : dir + "\\" + name;
}

std::string NameOf(const std::string& path) {
  return path.substr(path.find_last_of("\\:") + 1);
}

// checkSame: the target may be the source under another path text (only the named file
// itself; inside a copied tree the target directory is never the source's).
bool CopyFile(const std::string& from, const std::string& to, uint8_t attr, bool checkSame) {
  dos::FileId a, b;
  if (checkSame && dos::GetFileId(from, a) == dos::kOk && dos::GetFileId(to, b) == dos::kOk &&
      a == b) {
    Fail("File cannot be copied onto itself - " + from);
    return false;
  }
  dos::Handle in = dos::kNoHandle, out = dos::kNoHandle;
  if (dos::Open(from, dos::kRead, in) != dos::kOk) {
    Fail("Cannot read " + from);
    return false;
  }
  if (dos::Create(to, 0, out) != dos::kOk) {
    dos::Close(in);
    Fail("Cannot create " + to);
    return false;
  }
  int err = dos::kOk;
  for (;;) {
    uint64_t done = 0;
    err = dos::CopyData(in, out, 1u << 20, done);
    if (err != dos::kOk || done == 0) break;
  }
  uint32_t time = 0;
  if (err == dos::kOk && dos::GetFileTime(in, time) == dos::kOk) dos::SetFileTime(out, time);
  dos::Close(in);
  if (dos::Close(out) != dos::kOk && err == dos::kOk) err = dos::kWriteFault;
  if (err != dos::kOk) {
    // A partial copy would pass for the file: it goes.
    dos::Erase(to);
    Fail(err == dos::kDiskFull ? "Insufficient disk space - " + to : "Cannot write " + to);
    return false;
  }
  // A new file is a plain archived file already; only other attributes need a call.
  if (attr & (dos::kReadOnly | dos::kHidden | dos::kSystem))
    dos::SetAttr(to, attr & (dos::kReadOnly | dos::kHidden | dos::kSystem | dos::kArchive));
  Line(from);
  ++g_copied;
  return true;
}

// A symbolic link is copied as a link to the same target.
void CopyLink(const std::string& from, const std::string& to) {
  std::string hostFrom, hostTo;
  char target[PATH_MAX];
  ssize_t n = -1;
  if (dos::HostPathOf(from, hostFrom) == dos::kOk && dos::HostPathOf(to, hostTo) == dos::kOk)
    n = readlink(hostFrom.c_str(), target, sizeof target - 1);
  if (n < 0 || symlink(std::string(target, static_cast<size_t>(n)).c_str(), hostTo.c_str()) != 0) {
    Fail("Cannot create " + to);
    return;
  }
  Line(from);
  ++g_copied;
}

void KeepDirectoryDate(const std::string& from, const std::string& to) {
  std::string hostFrom, hostTo;
  struct stat st;
  if (dos::HostPathOf(from, hostFrom) != dos::kOk || dos::HostPathOf(to, hostTo) != dos::kOk ||
      stat(hostFrom.c_str(), &st) != 0)
    return;
  timespec times[2] = {st.st_atim, st.st_mtim};
  utimensat(AT_FDCWD, hostTo.c_str(), times, 0);
}

void CopyTree(const std::string& from, const std::string& to, uint8_t attr) {
  uint8_t existing = 0;
  if (dos::GetAttr(to, existing) != dos::kOk && dos::MkDir(to) != dos::kOk) {
    Fail("Cannot create " + to);
    return;
  }
  std::vector<dos::SearchRec> entries;
  dos::SearchRec rec;
  for (int err =
           dos::FindFirst(Join(from, "*.*"), dos::kHidden | dos::kSystem | dos::kDirectory, rec);
       err == dos::kOk; err = dos::FindNext(rec)) {
    if (rec.name == "." || rec.name == "..") continue;
    dos::SearchRec copy = rec;
    copy.state.reset();
    entries.push_back(copy);
  }
  dos::FindClose(rec);
  for (const dos::SearchRec& e : entries) {
    std::string source = Join(from, e.name), target = Join(to, e.name);
    if (e.link) {
      CopyLink(source, target);
    } else if (e.attr & dos::kDirectory) {
      CopyTree(source, target, e.attr);
    } else {
      CopyFile(source, target, e.attr, false);
    }
  }
  dos::SetAttr(to, attr & (dos::kHidden | dos::kSystem | dos::kArchive));
  KeepDirectoryDate(from, to);
}

}  // namespace

int LcopyMain(int, char**) {
  g_copied = 0;
  g_failed = false;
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
  if (attr & dos::kDirectory) {
    if (!recursive) {
      Fail("Directory needs /R - " + source);
      return 1;
    }
    // Copying a tree into itself would never end.
    std::string dest = destination + "\\";
    if (dest.compare(0, source.size() + 1, source + "\\") == 0 || destination == source) {
      Fail("Cannot copy a directory into itself - " + source);
      return 1;
    }
    CopyTree(source, destination, attr);
  } else {
    CopyFile(source, destination, attr, true);
  }
  char summary[64];
  std::snprintf(summary, sizeof summary, "%9d File(s) copied", g_copied);
  Line(summary);
  std::fflush(stdout);
  return g_failed ? 1 : 0;
}
