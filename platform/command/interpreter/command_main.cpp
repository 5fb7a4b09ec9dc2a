// COMMAND: "/C line" runs one line and returns; without /C the interpreter reads lines at
// its prompt until EXIT or the end of its input.
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/command/interpreter/interpreter.h"
#include "platform/command/process.h"
#include "platform/pc/pc.h"

namespace command {
namespace {

// One line of input, read a byte at a time so that nothing meant for a program started
// afterwards is taken from standard input.
bool ReadLine(std::string& line) {
  line.clear();
  for (;;) {
    char c = 0;
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) {
      ClearInterrupt();
      line.clear();
      OutLine();
      return true;
    }
    if (n <= 0) return !line.empty();
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    line += c;
  }
}

int ExitStatus() {
  State& st = Interp();
  return st.notFound ? 1 : st.errorLevel & 0xFF;
}

}  // namespace

int CommandMain(int, char**) {
  ResetState();
  InstallSignals();
  // The current directories live in the PC memory when a KRIL run has one; outside a
  // run the interpreter starts where the host process stands.
  pc::AttachInherited();
  std::string tail = dos::CommandTail();
  size_t i = 0;
  for (;;) {
    while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t')) ++i;
    if (i + 1 < tail.size() && tail[i] == '/' && (tail[i + 1] == 'C' || tail[i + 1] == 'c')) {
      i += 2;
      while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t')) ++i;
      RunLine(tail.substr(i));
      std::fflush(stdout);
      return ExitStatus();
    }
    if (i >= tail.size() || tail[i] != '/') break;
    while (i < tail.size() && tail[i] != ' ' && tail[i] != '\t') ++i;  // other switches
  }
  OutLine();
  OutLine("KRIL DOS Version 4.01");
  OutLine();
  State& st = Interp();
  std::string line;
  for (bool first = true; !st.exit; first = false) {
    // DOS leaves a blank line before each prompt, and shows none after ECHO OFF.
    if (st.echo) Out(first ? Prompt() : "\r\n" + Prompt());
    std::fflush(stdout);
    if (!ReadLine(line)) break;
    RunLine(line);
    ClearInterrupt();
  }
  std::fflush(stdout);
  return ExitStatus();
}

}  // namespace command
