// KRILMAIN: holds the console while it runs; the launcher starts it once per pass.
#include <cstdio>
#include <cstdlib>

#include "platform/pc/pc.h"
#include "platform/pc/session.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  // Started by hand from a shell there is no launcher, so no command buffer to answer
  // through: say so on the user's own terminal, before a console of its own would take the
  // screen and the text vanished with it.
  if (argc < 4 || std::getenv(pc::kMemoryFdVariable) == nullptr) {
    std::fputs("Wrong execute!!!\n", stdout);
    return 1;
  }
  if (!pc::BeginConsoleProgram()) return 1;
  int code = krilmain::FileManagerMain(argc, argv);
  pc::EndConsoleProgram();
  return code;
}
