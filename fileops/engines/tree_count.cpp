#include "fileops/engines/tree_engine.h"
#include "fileops/engines/tree_walk.h"

namespace krilmain {

void CountTree(std::string_view dir, TreeCounts& counts) {
  const std::string d = WithSlash(dir);
  // One pass does for a count what two passes (files, then directories) would.
  ForEachEntry(
      d,
      [&](const dos::SearchRec& rec) {
        if (IsFileEntry(rec)) {
          counts.files += 1;
          counts.bytes += static_cast<int64_t>(rec.size);
        } else if (IsSubdirectory(rec)) {
          CountTree(d + rec.name, counts);
          counts.dirs += 1;
        }
        return true;
      },
      kHostBitsOnly);
}

}  // namespace krilmain
