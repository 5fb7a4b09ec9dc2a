// KRILMAIN: holds the console while it runs; the launcher starts it once per pass.
#include "platform/pc/session.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  if (!pc::BeginConsoleProgram()) return 1;
  int code = krilmain::FileManagerMain(argc, argv);
  pc::EndConsoleProgram();
  return code;
}
