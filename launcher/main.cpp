// kril started from a shell becomes the console host, which runs this same program again
// as its child on a pty with the PC memory inherited; that child is the launcher loop.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/launcher.h"
#include "platform/dos/host_path.h"
#include "platform/pc/pc.h"

#if __has_include("platform/host/console_host.h")
#include "platform/host/console_host.h"
#define KRIL_HAVE_CONSOLE_HOST 1
#endif

namespace {

constexpr char kUsage[] =
    "Usage: kril [DIRECTORY] [SWITCH]\n"
    "       kril --help | --version\n"
    "\n"
    "KRIL, a two-panel file manager for the terminal.\n"
    "\n"
    "  DIRECTORY  open the active panel on this directory for this run\n"
    "             (without it the panels open where they were left)\n"
    "  SWITCH     display switch: c (no clock, no curtain wipe), m (grey names),\n"
    "             h (marks as ticks), z (c and m together)\n"
    "\n"
    "Settings: KRIL_DRIVES, KRIL_HOME, KRIL_PRINTER, KRIL_MOUSE (see kril(1)).\n"
    "In KRIL, F1 shows the guide and F10 quits.\n";

constexpr char kVersion[] = "kril 4.01\n";

}  // namespace

int main(int argc, char** argv) {
  // Answered before anything touches the terminal.
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version" || arg == "-V") {
      std::fputs(kVersion, stdout);
      return 0;
    }
  }
  if (std::getenv(pc::kMemoryFdVariable) == nullptr) {
#ifdef KRIL_HAVE_CONSOLE_HOST
    return host::RunConsoleHost(argc, argv);
#else
    std::fputs("kril: the console host is not built\n", stderr);
    return 1;
#endif
  }
  if (!pc::AttachInherited()) {
    std::fputs("kril: the PC memory named by KRIL_PC_FD cannot be attached\n", stderr);
    return 1;
  }
  // The first argument that names a host directory is where the active panel opens; the
  // others keep their meaning (the first of them gives the display switch).
  std::string startDir;
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    std::string dosDir;
    if (startDir.empty() && dos::DosPathOfDirectoryArgument(argv[i], dosDir) == 0)
      startDir = dosDir;
    else
      rest.push_back(argv[i]);
  }
  rest.push_back(nullptr);
  return LauncherMain(static_cast<int>(rest.size()) - 1, rest.data(), startDir);
}
