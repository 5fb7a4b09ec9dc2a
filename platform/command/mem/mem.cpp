// MEM [/C]: the memory report in the layout of DOS's MEM, its figures taken from the host.
// The modules of the classify report (/C) are the running chain of our own programs
// (MEM, the command interpreter, the launcher, the console host) with their resident
// memory, split into private and shared pages; the summary is the host's RAM and swap
// from /proc/meminfo.
#include "platform/command/mem/mem.h"

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/command/launch.h"
#include "platform/command/process.h"
#include "platform/command/text.h"
#include "platform/dos/host_path.h"

namespace {

struct Module {
  std::string name;
  uint64_t total = 0, priv = 0, shared = 0;  // bytes
};

// "MemTotal:  16318428 kB" lines as bytes by name.
std::map<std::string, uint64_t> ReadKbFile(const std::string& path) {
  std::map<std::string, uint64_t> values;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::istringstream rest(line.substr(colon + 1));
    uint64_t value = 0;
    std::string unit;
    if (!(rest >> value)) continue;
    rest >> unit;
    values[line.substr(0, colon)] = unit == "kB" ? value * 1024 : value;
  }
  return values;
}

std::string Grouped(uint64_t value) {
  std::string digits = std::to_string(value), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string Right(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string Left(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// "  1,234,567 (1,206K)": bytes and the rounded kilobytes.
std::string Figure(uint64_t bytes) {
  return Right(Grouped(bytes), 15) + " " + Right("(" + Grouped((bytes + 512) / 1024) + "K)", 13);
}

// A module's figure in DOS's rounded kilobytes, in its 18 columns.
std::string Kilo(uint64_t bytes) {
  return Right(Grouped((bytes + 512) / 1024) + "K", 18);
}

void Line(const std::string& text = {}) {
  std::fputs(text.c_str(), stdout);
  std::fputs("\r\n", stdout);
}

std::string RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

// This process and its ancestors as long as they are programs of the home directory.
std::vector<Module> OurModules() {
  std::vector<Module> modules;
  std::string home = RealPath(dos::ProgramDirHost());
  long pid = getpid();
  for (int depth = 0; pid > 1 && depth < 16; ++depth) {
    std::string proc = "/proc/" + std::to_string(pid);
    std::string exe = RealPath(proc + "/exe");
    if (exe.substr(0, exe.rfind('/')) != home) break;
    auto status = ReadKbFile(proc + "/status");
    Module m;
    m.name = exe.substr(exe.rfind('/') + 1);
    m.name = command::UpperText(m.name);
    m.priv = status["RssAnon"];
    m.shared = status["RssFile"] + status["RssShmem"];
    m.total = m.priv + m.shared;
    modules.push_back(m);
    pid = static_cast<long>(status["PPid"]);
  }
  return modules;
}

void ClassifyReport(uint64_t available) {
  Line();
  Line("Modules using memory:");
  Line();
  Line("  Name    " + Right("Total =", 18) + Right("Private +", 18) + Right("Shared", 18));
  Line("  --------  ----------------  ----------------  ----------------");
  std::vector<Module> modules = OurModules();
  modules.push_back(Module{"Free", available, available, 0});
  for (const Module& m : modules)
    Line("  " + Left(m.name, 8) + Kilo(m.total) + Kilo(m.priv) + Kilo(m.shared));
  Line();
}

void Summary(std::map<std::string, uint64_t>& info) {
  uint64_t ram = info["MemTotal"], free = info["MemAvailable"];
  uint64_t swap = info["SwapTotal"], swapFree = info["SwapFree"];
  auto row = [](const std::string& name, uint64_t total, uint64_t used, uint64_t left) {
    Line("  " + Left(name, 16) + Right(Grouped(total), 18) + Right(Grouped(used), 18) +
         Right(Grouped(left), 18));
  };
  Line("Memory Summary:");
  Line();
  Line("  Type of Memory" + Right("Total =", 20) + Right("Used +", 18) + Right("Free", 18));
  Line("  ----------------  ----------------  ----------------  ----------------");
  row("Physical (RAM)", ram, ram - free, free);
  row("Swap", swap, swap - swapFree, swapFree);
  Line("  ----------------  ----------------  ----------------  ----------------");
  row("Total memory", ram + swap, ram - free + swap - swapFree, free + swapFree);
  Line();
  Line("  Largest executable program size  " + Figure(free));
  Line();
}

}  // namespace

int MemMain(int, char**) {
  bool classify = false;
  for (const std::string& word : dos::launch::SplitBlanks(dos::CommandTail())) {
    for (size_t i = 0; i < word.size(); ++i) {
      if (word[i] != '/') continue;
      char c = command::UpperChar(i + 1 < word.size() ? word[i + 1] : 0);
      if (c != 'C') {
        std::fprintf(stderr, "Invalid switch - %s\r\n", word.c_str() + i);
        return 1;
      }
      classify = true;
    }
  }
  auto info = ReadKbFile("/proc/meminfo");
  if (info.find("MemTotal") == info.end()) {
    std::fputs("Cannot read the memory figures\r\n", stderr);
    return 1;
  }
  if (classify) ClassifyReport(info["MemAvailable"]);
  if (!classify) Line();
  Summary(info);
  std::fflush(stdout);
  return 0;
}
