// A directory named on a program's host command line, as DOS sees it.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/host_path.h"

namespace dos {

int DosPathOfDirectoryArgument(std::string_view argument, std::string& dosPath) {
  if (argument.empty()) return kPathNotFound;
  std::string host(argument);
  if (host[0] != '/') {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return kPathNotFound;
    host = std::string(cwd) + "/" + host;
  }
  struct stat st;
  if (stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kPathNotFound;
  std::string path;
  int error = DosPathOf(host, path);
  if (error != kOk) return error;
  if (path.back() != '\\') path += '\\';
  dosPath = path;
  return kOk;
}

}  // namespace dos
