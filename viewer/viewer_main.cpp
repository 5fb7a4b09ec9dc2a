/*
 * Begins the PC session before the viewer draws; the file name comes from dos::CommandTail, not
 * argv.
 */
#include <cstdio>

#include "platform/command/process.h"
#include "platform/pc/session.h"
#include "viewer/viewer.h"

int ViewerMain(int, char**) {
  if (!pc::BeginConsoleProgram()) {
    std::fputs("krilview: no PC to show the text on\n", stderr);
    return 1;
  }
  return viewer::RunViewer(dos::CommandTail());
}
