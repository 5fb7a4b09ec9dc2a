// Prints "prog=<own name>", one "[argument]" line per argument, "cwd=<directory>" and
// "path=<argv[0]>".
// A copy named EXIT<n> ends with exit code n.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  std::string name = argv[0];
  name = name.substr(name.rfind('/') + 1);
  std::printf("prog=%s\n", name.c_str());
  for (int i = 1; i < argc; ++i) std::printf("[%s]\n", argv[i]);
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd)) std::printf("cwd=%s\n", cwd);
  std::printf("path=%s\n", argv[0]);
  if (name.rfind("exit", 0) == 0) return std::atoi(name.c_str() + 4);
  return 0;
}
