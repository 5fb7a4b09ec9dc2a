// A system program for the host's tests.
//   test_program hold <stopfile>    holds the keyboard until <stopfile> exists
//   test_program stubborn <pidfile> ignores SIGHUP and SIGTERM in a process group of its own
//   test_program probe <outfile>    at start-up copies the screen into <outfile>, writes
//                                   "[probe]" at the cursor and a line end
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/pc/bios.h"
#include "platform/pc/pc.h"
#include "platform/pc/session.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "stubborn") == 0) {
    // A job in a process group of its own that ignores the hang-up and termination.
    setpgid(0, 0);
    signal(SIGHUP, SIG_IGN);
    signal(SIGTERM, SIG_IGN);
    if (FILE* f = std::fopen(argv[2], "w")) {
      std::fprintf(f, "%d\n", static_cast<int>(getpid()));
      std::fclose(f);
    }
    std::printf("stubborn\n");
    std::fflush(stdout);
    for (;;) pause();
  }
  if (argc < 3 || !pc::BeginConsoleProgram()) return 2;
  std::string mode = argv[1];
  if (mode == "hold") {
    const char kText[] = "holding the keyboard";
    uint8_t* video = bios::VideoMemory();
    for (size_t i = 0; i < sizeof kText - 1; ++i) {
      video[2 * i] = static_cast<uint8_t>(kText[i]);
      video[2 * i + 1] = 0x07;
    }
    pc::NotifyChanged();
    while (access(argv[2], F_OK) != 0) usleep(5000);
    pc::EndConsoleProgram();
    return 0;
  }
  if (mode == "probe") {
    FILE* out = std::fopen(argv[2], "w");
    if (!out) return 3;
    const uint8_t* video = bios::VideoMemory();
    for (int r = 0; r < bios::Rows(); ++r) {
      std::string row;
      for (int c = 0; c < pc::kColumns; ++c) row += static_cast<char>(video[2 * (r * 80 + c)]);
      std::fprintf(out, "%s\n", row.c_str());
    }
    std::fclose(out);
    // Teletype output at the cursor, scrolling at the bottom as the BIOS does.
    for (const char* p = "[probe]\r\n"; *p; ++p) bios::WriteTeletype(static_cast<uint8_t>(*p));
    pc::EndConsoleProgram();
    return 0;
  }
  return 2;
}
