// Starting host processes for load-and-execute and the command interpreter: which
// programs are our own DOS programs, how a command tail becomes a host argument vector,
// the environment a child gets, and jobs that own the terminal while they run. Platform
// code only.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/command/host_arguments.h"

namespace dos::launch {

// The exact command tail reaches the child through these two variables. The tail is
// only taken when the second names the reader's own process id, so a tail left in the
// environment never reaches a grandchild (a shell started from the interpreter that
// starts one of our programs by hand).
constexpr const char* kTailVariable = "KRIL_CMDTAIL";
constexpr const char* kTailPidVariable = "KRIL_CMDTAIL_PID";

// Our own DOS programs are the executables named kril, krilmain, krilview, kriledit,
// command, lcopy and mem in the home directory (the folder of the running program).
// They get the command tail as DOS text; every other program is a host program.
bool IsSystemProgram(const std::string& hostPath);

// Blank-separated words, as a DOS program's ParamStr sees its tail.
std::vector<std::string> SplitBlanks(std::string_view tail);
// Blank-separated words where double quotes group blanks; the quotes are removed. The
// argument vector of a host program is built from these.
std::vector<std::string> SplitQuoted(std::string_view tail);

// argv of a child, argv[0] included: our programs get the blank-split tail unchanged,
// host programs the quoted split with each word translated (HostArguments).
std::vector<std::string> ChildArguments(const std::string& hostPath, std::string_view tail);

// The host environment of a child: the DOS environment with PATH in host form (the
// entries of the host's own PATH that no drive holds are kept after the DOS ones).
std::vector<std::string> ChildEnvironment();
// Entries of the host's PATH that no drive holds (searched after the DOS PATH).
std::vector<std::string> HostOnlyPath();

// The host directory of the DOS current directory ("/" when it has none).
std::string CurrentHostDir();

// A regular file the caller may execute.
bool IsExecutableFile(const std::string& hostPath);

struct Child {
  std::string hostPath;
  std::vector<std::string> argv;
  std::string tail;  // the exact command tail, passed in kTailVariable
  std::string hostDir;
};

// One job: the children of one command line (the stages of a pipe). When the
// interpreter holds the terminal, the job gets a process group of its own and the
// terminal's foreground, so Ctrl-C stops the job and never its caller (the launcher
// and the console host above it); the terminal comes back when the job has ended.
class Job {
 public:
  // Forks one member: 0 in the child (standard input and output already moved onto
  // `in` and `out` unless they are -1, `closeFds` closed), the pid in the parent, -1 on
  // failure.
  pid_t Fork(int in, int out, const std::vector<int>& closeFds);
  // Waits for every member; the exit code of the last one forked (128 + signal for a
  // member killed by a signal).
  int Wait();
  // True when the last member died of SIGINT (the user pressed Ctrl-C).
  bool Interrupted() const { return interrupted_; }

 private:
  bool jobControl_ = false;
  pid_t group_ = 0;
  std::vector<pid_t> members_;
  bool interrupted_ = false;
};

// In a forked child: replace the process with the program. Never returns (127 when the
// program cannot be executed).
[[noreturn]] void ExecChild(const Child& child);

}  // namespace dos::launch
