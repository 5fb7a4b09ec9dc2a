// The command interpreter: one state for the run, the line runner, the internal
// commands and batch files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace command {

struct BatchFrame {
  std::string path;                 // DOS path of the batch file (%0 is as typed)
  std::vector<std::string> lines;   // read whole at the start, CR LF or LF ends
  size_t next = 0;                  // index of the next line to run
  std::vector<std::string> params;  // %0 and the parameters, SHIFT moves `shift`
  size_t shift = 0;
};

struct State {
  bool echo = true;
  int errorLevel = 0;
  bool notFound = false;  // the last command could not be found
  bool exit = false;      // EXIT: end the interpreter
  bool inChild = false;   // a forked stage of a pipe: programs replace the process
  std::vector<BatchFrame> batch;
};

State& Interp();
void ResetState();

// Runs one command line: pipes, redirections, then the command.
void RunLine(std::string_view line);
// Runs a command whose redirections are already in place (IF and CALL run their rest
// this way). `call`: a batch file returns to the caller afterwards (CALL).
void RunCommand(std::string_view text, bool call = false);

// Internal commands. True when `name` (as typed) was one; the tail is what followed it.
bool RunInternal(const std::string& name, const std::string& tail);

// Batch files.
void StartBatch(const std::string& dosPath, const std::vector<std::string>& params, bool call);
void RunBatches(size_t depth);
void Goto(const std::string& tail);
void Shift();
void If(const std::string& tail);

// Output through standard output (redirected when the line asked for it). DOS ends its
// lines with CR LF.
void Out(std::string_view text);
void OutLine(std::string_view text = {});
void ErrLine(std::string_view text);
// Reads one key from the terminal (PAUSE, DIR /P, questions); 0 at the end of input.
int ReadKey();
// Reads a line of input (Y/N questions); false at the end of input.
bool ReadAnswer(std::string& line);
// The prompt $P$G: the current drive and directory, then ">".
std::string Prompt();

// Ctrl-C seen by the interpreter itself (an internal command or a batch runs).
bool Interrupted();
void ClearInterrupt();
void InstallSignals();

// Program search: current directory, PATH, the host's PATH, the home directory.
struct Found {
  std::string hostPath;
  std::string dosPath;  // empty for a program found on the host side only
  bool batch = false;
};
bool FindProgram(const std::string& name, Found& found);

int CommandMain(int argc, char** argv);

}  // namespace command
