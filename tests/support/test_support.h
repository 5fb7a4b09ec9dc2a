// Shared helpers of the test suites: temporary directories, drives mapped to them, and
// the hostile fixture tree (names and file types that break naive file code).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kril::test {

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it on
// destruction, unreadable and write-protected parts included. Links are never followed.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string Path(std::string_view relative) const;  // path() + "/" + relative

  // Files and directories below the temporary directory (parents are created).
  void Write(std::string_view relative, std::string_view contents) const;
  std::string Read(std::string_view relative) const;  // "" when missing
  void MakeDir(std::string_view relative) const;
  bool Exists(std::string_view relative) const;  // lstat: a dangling link exists
  // Lets every user in (for a test that runs as user nobody).
  void OpenToAll() const;

 private:
  std::string path_;
};

// Removes a host tree without following links, whatever its permissions.
void RemoveTree(const std::string& path);

// Maps drive letters to fresh temporary directories for the time of a test, and puts
// the table back (KRIL_DRIVES or the defaults) afterwards. The first letter becomes the
// current drive; every current directory is the root. With a headless PC, construct it
// after pc::headless::Start(), which resets the PC memory (and so the current drive).
class DriveMap {
 public:
  explicit DriveMap(std::string_view letters = "CD");
  ~DriveMap();
  DriveMap(const DriveMap&) = delete;
  DriveMap& operator=(const DriveMap&) = delete;

  // Maps one more letter to a host directory of the caller's choice.
  void Add(char letter, const std::string& hostDir, bool removable = false);
  // Host directory of a mapped letter ("" when not mapped).
  std::string Root(char letter) const;
  TempDir& Dir(char letter);  // the temporary directory of a letter given to the constructor

 private:
  void Apply();
  struct Slot {
    char letter;
    std::string host;
    bool removable;
  };
  std::vector<Slot> slots_;
  std::vector<std::pair<char, TempDir*>> dirs_;
};

// --- The hostile fixture tree ------------------------------------------------------------

// Entries of the cheap part, relative to the tree's root:
//   unicode:   "Grüße.txt", "日本語.txt", "naïve café.md"
//   long:      "a rather long file name with spaces.text", a 255-byte name ("l" x 251 + ".txt")
//   case:      "readme.txt", "README.TXT", "ReadMe.txt" (case twins)
//   shell:     "$(touch pwned).txt", "a;b|c&d.txt", "`id`.sh", "quote's \"q\".txt",
//              "-rf", "star*.txt", "what?.txt", "back\\slash", "new\nline"
//   bytes:     "bad\xff\xfe.txt" (invalid UTF-8)
//   dot:       ".hidden", ".config/" (directory)
//   links:     "dangling" -> "no-such-target", "loop1" <-> "loop2", "self" -> "self",
//              "dirlink" -> "subdir", "filelink.txt" -> "plain.txt"
//   types:     "fifo" (a FIFO), "tool" (executable, no extension), "plain.txt" (6 bytes)
//   access:    "unreadable.txt" (mode 000), "locked/" (mode 000, holds "inside.txt")
//   tree:      "subdir/inner.txt"
void BuildHostileTree(const std::string& root);

// One hostile tree per test process, built on first use, for tests that only read it
// (its host path; removed when the process ends).
const std::string& SharedHostileTree();

// Expensive parts, opt in: a sparse file of `size` bytes (default just over 4 GiB, one
// byte of data at its end), and a directory of `count` empty files "f00000.dat"...
// (every tenth a directory "d00010" ...). Return the created path.
std::string AddSparseFile(const std::string& root, std::string_view name = "sparse.bin",
                          unsigned long long size = (1ull << 32) + 4096);
std::string AddManyEntries(const std::string& root, std::string_view name = "many",
                           int count = 50000);

// --- Permissions --------------------------------------------------------------------------

// Runs `body` in a child process as user nobody (CI runs as root, for which every access
// check passes). Returns the child's exit status; -1 when privileges cannot be dropped,
// and the test should skip.
int RunAsNobody(const std::function<int()>& body);

// Fills `directory` with the shipped files of a home folder: the programs of the build and
// the data files of the source, nothing a run left in the build's home folder (state files,
// spool, temporaries, a changed KRIL.MNU). Without `withSetup` the default KRIL.CFG stays
// out too: the first start is then that of a user whose setup is missing.
void CopyHomeFolder(const std::string& directory, bool withSetup = false);

}  // namespace kril::test
