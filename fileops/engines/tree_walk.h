// What the tree walks share: the entries they take and how they go over a directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"

namespace krilmain {

constexpr uint8_t kEveryEntry = 0x37;  // read-only, hidden, system, directory, archive

inline std::string WithSlash(std::string_view dir) {
  std::string path(dir);
  if (path.empty() || path.back() != '\\') path += '\\';
  return path;
}

// A directory the walks enter: not "." or "..", and not a link to a directory, which is
// handled as one entry of its own (it may point out of the tree or back into it). The
// records of a search below another carry no names, and never "." or "..".
inline bool IsSubdirectory(const dos::SearchRec& rec) {
  return (rec.attr & dos::kDirectory) && !rec.link && (rec.name.empty() || rec.name[0] != '.');
}

inline bool IsFileEntry(const dos::SearchRec& rec) {
  return !(rec.attr & dos::kDirectory) || rec.link;
}

// Passes that need only names, sizes, the directory bit, links and the read-only bit
// (from the permissions) leave the stored attributes unread: one system call less per entry.
constexpr uint8_t kHostBitsOnly = kEveryEntry | dos::kNoStoredAttributes;

// Calls `each` for every entry of dir + "*.*" in the order of the search; stops when it
// returns false.
// Returns false when the directory cannot be listed (an empty one lists nothing, and is
// fine).
template <typename Each>
bool ForEachEntry(const std::string& dir, Each each, uint8_t mask = kEveryEntry) {
  dos::SearchRec rec;
  int err = dos::FindFirst(dir + "*.*", mask, rec);
  bool listed = err == dos::kOk || err == dos::kNoMoreFiles || err == dos::kFileNotFound;
  for (; err == dos::kOk; err = dos::FindNext(rec)) {
    if (!each(rec)) break;
  }
  dos::FindClose(rec);
  return listed;
}

// The directories on the way to a tree, from the drive's root to its parent, held while a
// walk works in the tree: every directory removed or made sends the next path back to the
// drive's root, and a busy directory on the way (one others write in) would be listed again
// each time.
inline std::vector<dos::DirHold> HoldPathTo(std::string_view dir) {
  std::vector<dos::DirHold> holds;
  std::string full;
  if (dos::FullPath(dir, full) != dos::kOk) return holds;
  for (size_t cut = full.find('\\'); cut != std::string::npos; cut = full.find('\\', cut + 1)) {
    dos::DirHold hold;
    if (dos::HoldDir(full.substr(0, cut + 1), hold) == dos::kOk) holds.push_back(hold);
  }
  return holds;
}

}  // namespace krilmain
