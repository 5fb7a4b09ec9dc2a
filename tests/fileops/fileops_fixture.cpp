/*
 * Reads a directory of drive C: straight from the host and returns its names sorted; one that
 * cannot be opened gives an empty list.
 */
#include "tests/fileops/fileops_fixture.h"

#include <dirent.h>

#include <algorithm>

namespace fileopstest {

std::vector<std::string> FileopsTest::Listing(const std::string& relative) const {
  std::vector<std::string> names;
  DIR* dir = opendir(Host(relative).c_str());
  if (!dir) return names;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace fileopstest
