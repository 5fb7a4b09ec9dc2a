/*
 * Looks for the tree's file identity in the directory's chain, so differently spelled paths still
 * match; a failed lookup gives false.
 */
#include <string>
#include <vector>

#include "fileops/engines/tree_engine.h"
#include "platform/dos/dos.h"

namespace krilmain {

namespace {

std::string WithoutSlash(std::string_view path) {
  std::string p(path);
  if (p.size() > 3 && p.back() == '\\') p.pop_back();
  return p;
}

}  // namespace

bool InsideTree(std::string_view dir, std::string_view tree) {
  dos::FileId top;
  std::vector<dos::FileId> chain;
  if (dos::GetFileId(WithoutSlash(tree), top) != dos::kOk) return false;
  if (dos::GetDirectoryChain(WithoutSlash(dir), chain) != dos::kOk) return false;
  for (const dos::FileId& id : chain)
    if (id == top) return true;
  return false;
}

}  // namespace krilmain
