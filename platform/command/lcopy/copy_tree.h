// LCOPY's copy engine: files, links and trees copied on the host by directory
// descriptors, each entry under exactly its source's host name. A file is written as an
// unnamed temporary and linked into place when it is whole, so a killed copy never leaves
// a partial file under the real name. Dates (exact to the nanosecond), permission bits
// less the umask, the stored DOS attributes and links (recreated, never followed) are kept.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>

namespace lcopy {

class Copier {
 public:
  Copier();
  ~Copier();

  // The entry `name` of the host directory `fromDir` to the host directory `toDir` under
  // the same name (a file named by a link: the file it leads to). `dosFrom` and `dosTo`
  // are the DOS paths of the two entries, for the lines and messages.
  void CopyFile(const std::string& fromDir, const std::string& toDir, const std::string& name,
                const std::string& dosFrom, const std::string& dosTo);
  // A tree: a few workers copy its files while the walk goes on; the lines and messages
  // come out in the order of the listing, as from a copy one file at a time.
  void CopyTree(const std::string& fromDir, const std::string& toDir, const std::string& name,
                const std::string& dosFrom, const std::string& dosTo);

  int copied() const { return copied_; }
  bool failed() const { return failed_; }

 private:
  class Queue;

  void Tree(const std::string& fromHost, int toParentFd, const std::string& name,
            const std::string& dosFrom, const std::string& dosTo);
  void FinishDirectory(int fromFd, int toFd, const struct stat& st, bool made);
  void Fail(const std::string& text);
  void Copied(const std::string& dosFrom);

  std::unique_ptr<Queue> queue_;
  int copied_ = 0;
  bool failed_ = false;
};

}  // namespace lcopy
