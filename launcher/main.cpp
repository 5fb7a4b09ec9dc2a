// kril started from a shell becomes the console host, which runs this same program again
// as its child on a pty with the PC memory inherited; that child is the launcher loop.
#include <cstdio>
#include <cstdlib>

#include "launcher/launcher.h"
#include "platform/pc/pc.h"

#if __has_include("platform/host/console_host.h")
#include "platform/host/console_host.h"
#define KRIL_HAVE_CONSOLE_HOST 1
#endif

int main(int argc, char** argv) {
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
  return LauncherMain(argc, argv);
}
