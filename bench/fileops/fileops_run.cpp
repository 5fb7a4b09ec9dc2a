// One file operation as a whole process, to be timed and measured from outside against
// the GNU tools: copy FILE DIR, copytree SRC DST, movetree SRC DST, delete TREE, count TREE, and
// make TREE FILES DIRS to build a test tree.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/fileops/bench_data.h"

using namespace fileopsbench;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fileops_run copy|copytree|movetree|delete|count|make ...\n");
    return 2;
  }
  std::string verb = argv[1];
  StartDos();
  if (verb == "copy" && argc == 4) return EngineCopyFile(argv[2], argv[3]) ? 1 : 0;
  if (verb == "copytree" && argc == 4) return EngineCopyTree(argv[2], argv[3]) ? 1 : 0;
  if (verb == "movetree" && argc == 4) return EngineMoveTree(argv[2], argv[3]) ? 1 : 0;
  if (verb == "delete" && argc == 3) return EngineDeleteTree(argv[2]) ? 1 : 0;
  if (verb == "count" && argc == 3) {
    std::printf("%llu\n", static_cast<unsigned long long>(EngineCount(argv[2])));
    return 0;
  }
  if (verb == "make" && argc == 5) {
    MakeTree(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    return 0;
  }
  if (verb == "makefile" && argc == 4) {
    MakeFile(argv[2], std::strtoull(argv[3], nullptr, 10));
    return 0;
  }
  std::fprintf(stderr, "fileops_run: bad arguments\n");
  return 2;
}
