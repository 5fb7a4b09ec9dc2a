// The console host's core: runs one program on a pty over the shared PC, shows video memory
// on a display, and routes decoded input either to the BIOS keyboard buffer and mouse driver
// (while a system program holds the keyboard) or, encoded by libvterm, to the pty.
//
// The outside world is two small seams: a Display (where frames go, how big it is) and an
// input descriptor of terminal bytes, or events injected directly. The real terminal
// (console_host.cpp) and the test front end (test_frontend.h) are the two users.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/input_event.h"
#include "platform/host/renderer.h"
#include "platform/host/router.h"

namespace host {

class Display {
 public:
  virtual ~Display() = default;
  // One frame of terminal output; called from the host's render thread.
  virtual void Write(std::string_view frame) = 0;
  virtual void Size(int& columns, int& rows) = 0;
};

struct HostOptions {
  std::string program;            // the program to run on the pty
  std::vector<std::string> argv;  // its arguments, argv[0] included
  // Environment changes for it: "NAME=VALUE" sets, "NAME" removes.
  std::vector<std::string> environment;
  std::string directory;  // working directory; empty keeps the host's
  int inputFd = -1;       // terminal bytes to decode; -1 when events are only injected
  Display* display = nullptr;
  bool reportsReleases = false;  // kitty protocol: modifier presses and releases arrive
  ColourMode colours = ColourMode::kAnsi16;
  int escapeTimeoutMs = 50;  // a lone ESC is the Esc key after this much quiet
  int pasteSilenceMs = 500;  // a paste with no end marker ends after this much quiet
  int maxFps = 60;
};

class Host {
 public:
  // The PC memory must exist (pc::CreateShared) before a Host is made.
  explicit Host(HostOptions options);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Starts the program and runs until it has exited and its output is on the screen.
  // Returns its exit status (128 + signal when killed), or 127 when it could not start.
  int Run();

  // Thread-safe, callable while Run runs.
  void Inject(std::vector<InputEvent> events);
  void InjectBytes(std::string_view bytes);  // as if the terminal had sent them
  void Resized();                            // the display's size changed
  // Hangs up every job of the program's session (SIGHUP), kills what still runs after a
  // short grace, and ends Run. Async-signal-safe.
  void Stop();
  pid_t ChildPid() const { return child_.load(); }
  uint64_t Frames() const { return frames_.load(); }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::atomic<pid_t> child_{0};
  std::atomic<uint64_t> frames_{0};
};

// True when the system program registered in pc::Platform().keyboardOwner is alive.
bool KeyboardOwnerAlive();

}  // namespace host
