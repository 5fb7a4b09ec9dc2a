// The line runner: pipes and redirections, internal commands, programs and batch files.
#include "platform/command/interpreter/interpreter.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include "platform/command/interpreter/parse.h"
#include "platform/command/launch.h"
#include "platform/command/process.h"
#include "platform/command/text.h"
#include "platform/dos/dos.h"
#include "platform/dos/host_path.h"

namespace command {
namespace {

// The one state of the interpreter, reached elsewhere through Interp(). A forked pipe stage works
// on its own copy, so what it changes here never comes back.
State g_state;
// Written by the signal handler, hence the type. It stays set until ClearInterrupt or ResetState,
// so loops can poll it through Interrupted().
volatile sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) {
  g_interrupted = 1;
}

// The device a redirection names ("NUL", "C:\X\CON.TXT"), or empty.
std::string DeviceName(const std::string& path) {
  // Directory and extension are ignored, so "C:\X\CON.TXT" is reduced to "CON" and can never name
  // a disk file.
  size_t slash = path.find_last_of("\\/:");
  std::string last = UpperText(slash == std::string::npos ? path : path.substr(slash + 1));
  std::string stem = last.substr(0, last.find('.'));
  for (const char* device : {"NUL", "CON", "PRN", "LPT1", "LPT2", "LPT3", "AUX", "COM1", "COM2"})
    if (stem == device) return stem;
  return {};
}

// Opens the file of a redirection. -1 with the message written on failure; -2 for CON
// (the console stays where it is).
int OpenRedirection(const std::string& path, bool output, bool append) {
  std::string device = DeviceName(path);
  if (device == "NUL") return open("/dev/null", output ? O_WRONLY : O_RDONLY);
  if (device == "CON") return -2;
  // The remaining devices cannot be redirected to or from, and get the message for an ordinary
  // file that fails.
  if (!device.empty()) {
    ErrLine(output ? "File creation error" : "File not found");
    return -1;
  }
  std::string host;
  if (!output) {
    uint8_t attr = 0;
    if (dos::GetAttr(path, attr) != dos::kOk || (attr & dos::kDirectory) ||
        dos::HostPathOf(path, host) != dos::kOk) {
      ErrLine("File not found");
      return -1;
    }
    // Without O_NONBLOCK, opening a host FIFO that has no writer would hang here. The flag is
    // cleared right after, so that later reads wait for data as usual.
    int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd >= 0) fcntl(fd, F_SETFL, 0);
    if (fd < 0) ErrLine("File not found");
    return fd;
  }
  uint8_t attr = 0;
  bool exists = dos::GetAttr(path, attr) == dos::kOk;
  // Only ">>" to an existing file skips this. A missing file is created for ">>" too, as the open
  // below has no O_CREAT.
  if (!exists || !append) {
    // Created through the DOS services, so an alias creates its long host name.
    dos::Handle handle = dos::kNoHandle;
    if (dos::Create(path, 0, handle) != dos::kOk) {
      ErrLine("File creation error");
      return -1;
    }
    dos::Close(handle);
  }
  int fd = -1;
  if (dos::HostPathOf(path, host) == dos::kOk)
    fd = open(host.c_str(), O_WRONLY | (append ? O_APPEND : O_TRUNC));
  if (fd < 0) ErrLine("File creation error");
  return fd;
}

// Applies a stage's redirections to standard input and output; the saved descriptors
// (or -1) let the caller put them back.
bool Redirect(const Stage& stage, int& savedIn, int& savedOut) {
  savedIn = savedOut = -1;
  // Text still buffered belongs to the old output and must leave before descriptor 1 changes.
  std::fflush(stdout);
  if (!stage.input.empty()) {
    int fd = OpenRedirection(stage.input, false, false);
    // Only -1 is a failure; -2, for CON, falls through both tests and leaves the descriptor and
    // its saved value of -1 alone.
    if (fd == -1) return false;
    if (fd >= 0) {
      savedIn = dup(STDIN_FILENO);
      dup2(fd, STDIN_FILENO);
      close(fd);
    }
  }
  if (!stage.output.empty()) {
    int fd = OpenRedirection(stage.output, true, stage.append);
    // The input may already be replaced at this point, so the caller has to call Restore after a
    // failure too.
    if (fd == -1) return false;
    if (fd >= 0) {
      savedOut = dup(STDOUT_FILENO);
      dup2(fd, STDOUT_FILENO);
      close(fd);
    }
  }
  return true;
}

void Restore(int savedIn, int savedOut) {
  // What the command left in the buffer must reach the redirected file before the old descriptor
  // returns.
  std::fflush(stdout);
  if (savedIn >= 0) {
    dup2(savedIn, STDIN_FILENO);
    close(savedIn);
  }
  if (savedOut >= 0) {
    dup2(savedOut, STDOUT_FILENO);
    close(savedOut);
  }
}

// Needs at least two stages, as an empty list would wrap the pipe count. With three stages there
// are two pipes: the middle one reads from pipes[0] and writes to pipes[1].
void RunPipe(const std::vector<Stage>& stages) {
  std::vector<int> fds;
  std::vector<std::array<int, 2>> pipes(stages.size() - 1);
  for (auto& p : pipes) {
    if (pipe(p.data()) != 0) {
      ErrLine("Insufficient memory");
      for (int fd : fds) close(fd);
      return;
    }
    fds.push_back(p[0]);
    fds.push_back(p[1]);
  }
  dos::launch::Job job;
  for (size_t i = 0; i < stages.size(); ++i) {
    int in = i > 0 ? pipes[i - 1][0] : -1;
    int out = i + 1 < stages.size() ? pipes[i][1] : -1;
    pid_t pid = job.Fork(in, out, fds);
    if (pid < 0) {
      ErrLine("Insufficient memory");
      // Stages already started are still waited for below.
      break;
    }
    if (pid == 0) {
      State& st = g_state;
      // The mark lets RunProgram put the stage's program in this process. The batch entries belong
      // to the parent, which carries on with them itself.
      st.inChild = true;
      st.batch.clear();
      int savedIn, savedOut;
      // The stage's own redirections come on top of the pipe ends, so a "<" or ">" replaces the
      // pipe. No Restore is needed, since the process ends here.
      if (Redirect(stages[i], savedIn, savedOut)) RunCommand(stages[i].text);
      std::fflush(stdout);
      // _exit skips the exit handlers and stdio cleanup inherited from the parent, hence the flush
      // just before it.
      _exit(st.notFound ? 1 : st.errorLevel);
    }
  }
  // The parent must drop its ends before it waits: while it holds a write end, the stage reading
  // that pipe never sees end of file.
  for (int fd : fds) close(fd);
  g_state.errorLevel = job.Wait();
  // An unknown command in a stage sets the flag in the child's copy only and arrives here as exit
  // code 1.
  g_state.notFound = false;
  if (job.Interrupted()) g_interrupted = 1;
}

void RunProgram(const std::string& name, const std::string& tail, bool call) {
  State& st = g_state;
  // Only a pipe stage's own program may take the stage's process; the lines of a batch
  // file run in it start theirs as children.
  bool replace = st.inChild;
  // Cleared before the batch case below, so that the first program a batch file starts does not
  // replace the process that still has lines to run.
  st.inChild = false;
  Found found;
  if (!FindProgram(name, found)) {
    ErrLine("Bad command or file name");
    // The exit status becomes 1 through this flag, while errorLevel keeps its earlier value.
    st.notFound = true;
    return;
  }
  st.notFound = false;
  if (found.batch) {
    // The name as typed goes first, ahead of the parameters.
    std::vector<std::string> params = {name};
    for (std::string& p : SplitParameters(tail)) params.push_back(std::move(p));
    StartBatch(found.dosPath, params, call);
    return;
  }
  dos::launch::Child child;
  child.hostPath = found.hostPath;
  child.argv = dos::launch::ChildArguments(found.hostPath, tail);
  child.tail = tail;
  child.hostDir = dos::launch::CurrentHostDir();
  // Takes over the stage's process, which saves a second fork; the code below counts on it not
  // returning.
  if (replace) dos::launch::ExecChild(child);
  dos::launch::Job job;
  // No pipe ends are given, so the program uses the present standard input and output with any
  // redirection in force.
  pid_t pid = job.Fork(-1, -1, {});
  if (pid < 0) {
    ErrLine("Insufficient memory");
    return;
  }
  // Only the child gets here with 0; the parent goes on to wait.
  if (pid == 0) dos::launch::ExecChild(child);
  st.errorLevel = job.Wait();
  if (job.Interrupted()) g_interrupted = 1;
}

}  // namespace

State& Interp() {
  return g_state;
}

void ResetState() {
  g_state = State{};
  g_interrupted = 0;
}

// A single command runs in this process, so SET, CD or EXIT take lasting effect. Two or more
// stages go to RunPipe, where each works in a child.
void RunLine(std::string_view line) {
  // REM takes its line whole: a "|" or ">" in a remark must not run or create anything.
  if (UpperText(SplitCommand(line).name) == "REM") return;
  std::vector<Stage> stages;
  std::string error;
  if (!ParseLine(line, stages, error)) {
    ErrLine(error);
    return;
  }
  if (stages.size() > 1) {
    RunPipe(stages);
    return;
  }
  int savedIn, savedOut;
  if (Redirect(stages[0], savedIn, savedOut)) RunCommand(stages[0].text);
  // Called even when Redirect failed, because its input half may have been applied.
  Restore(savedIn, savedOut);
}

void RunCommand(std::string_view text, bool call) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  // One leading "@" is dropped and has no other effect here.
  if (i < text.size() && text[i] == '@') ++i;
  CommandWord word = SplitCommand(text.substr(i));
  if (word.name.empty()) return;
  // Internal commands come first; a program is looked for only when RunInternal does not know the
  // word.
  if (RunInternal(word.name, word.tail)) return;
  RunProgram(word.name, word.tail, call);
}

void Out(std::string_view text) {
  if (text.empty()) return;
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void OutLine(std::string_view text) {
  Out(text);
  Out("\r\n");
}

// Goes to standard error, so ">" does not catch it. Standard output is flushed first to keep
// messages in order with the text printed before them.
void ErrLine(std::string_view text) {
  std::fflush(stdout);
  std::string line(text);
  line += "\r\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// Returns the byte read, or 0 at end of input, on an error or when Ctrl-C breaks the wait. ISIG is
// left on, so Ctrl-C still raises SIGINT here.
int ReadKey() {
  std::fflush(stdout);
  termios saved{};
  // Fails when input is a file or a pipe; the byte is then read without touching any terminal
  // mode.
  bool tty = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (tty) {
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // Wait without a time limit for one byte.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  unsigned char c = 0;
  ssize_t n = read(STDIN_FILENO, &c, 1);
  if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return n == 1 ? c : 0;
}

// False means no answer: Ctrl-C, whatever was typed before it, or end of input with nothing read.
// An empty line is an answer and gives true, and a last line without a newline counts too.
bool ReadAnswer(std::string& line) {
  std::fflush(stdout);
  line.clear();
  for (;;) {
    char c = 0;
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) return false;
    if (n <= 0) return !line.empty();
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    line += c;
  }
}

std::string Prompt() {
  std::string dir;
  int drive = dos::CurrentDrive();
  // 0 asks for the current drive. The directory comes without its leading backslash, which is
  // added below: "DOS" on drive C gives "C:\DOS>".
  dos::GetCurDir(0, dir);
  return std::string(1, static_cast<char>('A' + drive)) + ":\\" + dir + ">";
}

bool Interrupted() {
  return g_interrupted != 0;
}

void ClearInterrupt() {
  g_interrupted = 0;
}

void InstallSignals() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a read at the prompt or in PAUSE ends
  sigaction(SIGINT, &action, nullptr);
  // A pipe whose reader has gone ("TYPE BIG | head") ends the writer's output, not the
  // interpreter.
  signal(SIGPIPE, SIG_IGN);
}

}  // namespace command
