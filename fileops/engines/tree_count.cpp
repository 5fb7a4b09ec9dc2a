#include "fileops/engines/tree_engine.h"
#include "fileops/engines/tree_walk.h"

namespace krilmain {

namespace {

// One pass does for a count what two passes (files, then directories) would.
void CountEntry(const dos::SearchRec& rec, TreeCounts& counts);

// The subdirectory a search found, listed by that search's descriptor: a count needs
// neither the names nor the path of what it finds.
void CountBelow(const dos::SearchRec& parent, TreeCounts& counts) {
  dos::SearchRec rec;
  for (int err = dos::FindFirstBelow(parent, kHostBitsOnly, rec); err == dos::kOk;
       err = dos::FindNext(rec))
    CountEntry(rec, counts);
  dos::FindClose(rec);
}

void CountEntry(const dos::SearchRec& rec, TreeCounts& counts) {
  if (IsFileEntry(rec)) {
    counts.files += 1;
    counts.bytes += static_cast<int64_t>(rec.size);
  } else if (IsSubdirectory(rec)) {
    CountBelow(rec, counts);
    counts.dirs += 1;
  }
}

}  // namespace

void CountTree(std::string_view dir, TreeCounts& counts) {
  ForEachEntry(
      WithSlash(dir),
      [&](const dos::SearchRec& rec) {
        CountEntry(rec, counts);
        return true;
      },
      kHostBitsOnly);
}

}  // namespace krilmain
