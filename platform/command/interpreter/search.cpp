// Program search as DOS does it: the current directory, then each PATH directory, each
// tried with .COM, .EXE and .BAT; then the host's own PATH and the home directory on the
// host side, where names are matched without regard to case ("VIM" finds vim).
#include <dirent.h>
#include <strings.h>

#include "platform/command/interpreter/interpreter.h"
#include "platform/command/launch.h"
#include "platform/command/process.h"
#include "platform/command/text.h"
#include "platform/dos/dos.h"
#include "platform/dos/host_path.h"

namespace command {
namespace {

using dos::launch::IsExecutableFile;

// Extension of the last part, upper case, with its dot ("" when none).
std::string ExtensionOf(const std::string& name) {
  size_t slash = name.find_last_of("\\:");
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return UpperText(name.substr(dot));
}

bool IsDosFile(const std::string& path) {
  uint8_t attr = 0;
  return dos::GetAttr(path, attr) == dos::kOk && !(attr & (dos::kDirectory | dos::kVolumeId));
}

// One DOS file as a program: batch files by extension, programs when the host may
// execute them (a real DOS .EXE copied over cannot run here).
bool TakeDosFile(const std::string& path, Found& found) {
  if (!IsDosFile(path)) return false;
  std::string host;
  if (dos::HostPathOf(path, host) != dos::kOk) return false;
  bool batch = ExtensionOf(path) == ".BAT";
  if (!batch && !IsExecutableFile(host)) return false;
  std::string full;
  dos::FullPath(path, full);
  found = Found{host, full, batch};
  return true;
}

bool SearchDosDir(const std::string& prefix, const std::string& name, Found& found) {
  std::string ext = ExtensionOf(name);
  if (ext.empty()) {
    for (const char* e : {".COM", ".EXE", ".BAT"})
      if (TakeDosFile(prefix + name + e, found)) return true;
    return false;
  }
  if (ext == ".COM" || ext == ".EXE" || ext == ".BAT") return TakeDosFile(prefix + name, found);
  // A host script with an extension of its own ("build.sh") runs when it is executable.
  std::string host;
  if (IsDosFile(prefix + name) && dos::HostPathOf(prefix + name, host) == dos::kOk &&
      IsExecutableFile(host))
    return TakeDosFile(prefix + name, found);
  return false;
}

// A host directory: the name as typed, then a case-insensitive match (the smallest
// such name bytewise, so the choice is stable); "VIM.EXE" also finds vim.
bool SearchHostDir(const std::string& dir, const std::string& name, Found& found) {
  std::vector<std::string> wanted = {name};
  if (UpperText(ExtensionOf(name)) == ".EXE") wanted.push_back(name.substr(0, name.size() - 4));
  for (const std::string& want : wanted) {
    std::string exact = dir + "/" + want;
    if (IsExecutableFile(exact)) {
      found = Found{exact, {}, false};
      dos::DosPathOf(exact, found.dosPath);
      return true;
    }
  }
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  std::string best;
  while (dirent* e = readdir(d)) {
    for (const std::string& want : wanted)
      if (strcasecmp(e->d_name, want.c_str()) == 0 && IsExecutableFile(dir + "/" + e->d_name) &&
          (best.empty() || best > e->d_name))
        best = e->d_name;
  }
  closedir(d);
  if (best.empty()) return false;
  found = Found{dir + "/" + best, {}, false};
  dos::DosPathOf(found.hostPath, found.dosPath);
  return true;
}

std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> dirs;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) dirs.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return dirs;
}

}  // namespace

bool FindProgram(const std::string& name, Found& found) {
  if (name.find('/') != std::string::npos) {
    // A host path typed as such ("/usr/bin/vi", "./configure").
    std::string host = name[0] == '/' ? name : dos::launch::CurrentHostDir() + "/" + name;
    if (!IsExecutableFile(host)) return false;
    found = Found{host, {}, false};
    dos::DosPathOf(host, found.dosPath);
    return true;
  }
  if (name.find_first_of("*?") != std::string::npos) return false;
  if (name.find_first_of("\\:") != std::string::npos) {
    if (SearchDosDir("", name, found)) return true;
    // A long host name under a DOS directory ("C:\TOOLS\my-long-tool").
    size_t cut = name.find_last_of("\\:");
    std::string dirHost;
    return dos::HostPathOf(name.substr(0, cut + 1) + ".", dirHost) == dos::kOk &&
           SearchHostDir(dirHost, name.substr(cut + 1), found);
  }
  std::vector<std::string> dosDirs = {""};
  for (std::string& dir : SplitPath(dos::GetEnv("PATH")))
    dosDirs.push_back(dir.back() == '\\' || dir.back() == ':' ? dir : dir + "\\");
  for (const std::string& prefix : dosDirs) {
    if (SearchDosDir(prefix, name, found)) return true;
    std::string host;
    if (dos::HostPathOf(prefix.empty() ? "." : prefix + ".", host) == dos::kOk &&
        SearchHostDir(host, name, found))
      return true;
  }
  for (const std::string& dir : dos::launch::HostOnlyPath())
    if (SearchHostDir(dir, name, found)) return true;
  if (SearchHostDir(dos::HomeDirHost(), name, found)) return true;
  // The batch files shipped in the home directory (the helpers KRIL.EXT calls) run from
  // any directory, as the home directory's programs do.
  std::string home;
  if (dos::DosPathOf(dos::HomeDirHost(), home) != dos::kOk || home.empty()) return false;
  return SearchDosDir(home.back() == '\\' ? home : home + "\\", name, found);
}

}  // namespace command
