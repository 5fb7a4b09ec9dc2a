// The DOS environment: the host's variables, PATH in DOS form, and COMSPEC naming our
// command interpreter when the host names none.
#include <unistd.h>

#include <cstring>

#include "platform/command/launch.h"
#include "platform/command/process.h"
#include "platform/command/text.h"
#include "platform/dos/dos.h"
#include "platform/dos/host_path.h"

extern char** environ;

namespace dos {
namespace {

struct DosEnvironment {
  bool ready = false;
  std::vector<std::pair<std::string, std::string>> vars;
  std::string hostPath;                   // the host's PATH as inherited
  std::vector<std::string> hostOnlyPath;  // its entries that no drive holds
  bool pathChanged = false;               // SET PATH / PATH since the start
};

DosEnvironment g_env;

using command::SameText;
using command::UpperText;

std::vector<std::string> SplitOn(std::string_view text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Host PATH entries in DOS form; those on no drive are kept aside for the host search.
std::string DosFormOfHostPath(const std::string& hostPath, std::vector<std::string>& hostOnly) {
  std::string dosPath;
  for (const std::string& dir : SplitOn(hostPath, ':')) {
    std::string dosDir;
    if (dir[0] == '/' && DosPathOf(dir, dosDir) == kOk) {
      if (!dosPath.empty()) dosPath += ';';
      dosPath += dosDir;
    } else {
      hostOnly.push_back(dir);
    }
  }
  return dosPath;
}

DosEnvironment& Env() {
  if (g_env.ready) return g_env;
  g_env.ready = true;
  bool comSpec = false;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text(*entry);
    size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0) continue;
    std::string name(text.substr(0, equals));
    std::string value(text.substr(equals + 1));
    if (name == launch::kTailVariable || name == launch::kTailPidVariable) continue;
    if (name == "PATH") {
      g_env.hostPath = value;
      value = DosFormOfHostPath(value, g_env.hostOnlyPath);
    }
    if (name == "COMSPEC") comSpec = true;
    g_env.vars.emplace_back(std::move(name), std::move(value));
  }
  if (!comSpec) {
    std::string home;
    if (DosPathOf(HomeDirHost(), home) == kOk) {
      if (home.back() != '\\') home += '\\';
      g_env.vars.emplace_back("COMSPEC", home + "COMMAND.EXE");
    }
  }
  return g_env;
}

}  // namespace

std::string GetEnv(std::string_view name) {
  const auto& vars = Env().vars;
  for (const auto& [n, v] : vars)
    if (n == name) return v;
  for (const auto& [n, v] : vars)
    if (SameText(n, name)) return v;
  return {};
}

void SetEnv(std::string_view name, std::string_view value) {
  auto& env = Env();
  std::string upper = UpperText(name);
  if (upper == "PATH") env.pathChanged = true;
  for (auto it = env.vars.begin(); it != env.vars.end(); ++it) {
    if (!SameText(it->first, upper)) continue;
    if (value.empty()) {
      env.vars.erase(it);
    } else {
      it->second = std::string(value);
    }
    return;
  }
  if (!value.empty()) env.vars.emplace_back(upper, std::string(value));
}

std::vector<std::pair<std::string, std::string>> Environment() {
  return Env().vars;
}

namespace launch {

std::vector<std::string> HostOnlyPath() {
  return Env().hostOnlyPath;
}

std::vector<std::string> ChildEnvironment() {
  const auto& env = Env();
  std::vector<std::string> out;
  for (const auto& [name, value] : env.vars) {
    if (!SameText(name, "PATH")) {
      out.push_back(name + "=" + value);
      continue;
    }
    std::string hostPath;
    if (!env.pathChanged) {
      hostPath = env.hostPath;
    } else {
      // The DOS PATH as the user set it, then the host-only entries, so host programs
      // (and the interpreter's host search) still find ls and vim.
      for (const std::string& dir : SplitOn(value, ';')) {
        std::string host;
        if (HostPathOf(dir, host) != kOk) continue;
        if (!hostPath.empty()) hostPath += ':';
        hostPath += host;
      }
      for (const std::string& dir : env.hostOnlyPath) {
        if (!hostPath.empty()) hostPath += ':';
        hostPath += dir;
      }
    }
    out.push_back("PATH=" + hostPath);
  }
  if (env.pathChanged && GetEnv("PATH").empty() && !env.hostOnlyPath.empty()) {
    std::string hostPath;
    for (const std::string& dir : env.hostOnlyPath) hostPath += (hostPath.empty() ? "" : ":") + dir;
    out.push_back("PATH=" + hostPath);
  }
  return out;
}

}  // namespace launch
}  // namespace dos
