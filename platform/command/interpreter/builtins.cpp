// The internal commands that keep no files: the table, CD and drive change, CLS, ECHO,
// SET, PATH, EXIT, VER, REM, PAUSE and CALL.
#include <sys/stat.h>

#include <cctype>
#include <cstdio>

#include "platform/command/interpreter/interpreter.h"
#include "platform/command/process.h"
#include "platform/command/text.h"
#include "platform/dos/dos.h"
#include "platform/dos/host_path.h"

namespace command {

// Defined with the file commands.
void Dir(const std::string& tail);
void Type(const std::string& tail);
void Copy(const std::string& tail);
void Del(const std::string& tail);
void Ren(const std::string& tail);
void Md(const std::string& tail);
void Rd(const std::string& tail);

namespace {

// Drives count from 0 here, so 0 gives "A:" and 2 gives "C:".
std::string DriveText(int drive) {
  return std::string(1, static_cast<char>('A' + drive)) + ":";
}

// An empty tail or a bare drive ("CD D:") shows a current directory and changes nothing; any other
// tail is a directory to change to.
void Cd(const std::string& tail) {
  std::string path = Trim(tail);
  if (path.empty() || (path.size() == 2 && path[1] == ':')) {
    // "D:" gives 'D' - 'A' = 3. A first character that is no letter falls outside 0 to 25 and is
    // refused by the range test.
    int drive = path.empty() ? dos::CurrentDrive() : UpperChar(path[0]) - 'A';
    std::string dir;
    // GetCurDir keeps 0 for the current drive and counts A as 1, so drive 3 is asked for as 4. The
    // range test stands first so that GetCurDir gets 1 to 26 only.
    if (drive < 0 || drive >= 26 || dos::GetCurDir(drive + 1, dir) != dos::kOk) {
      ErrLine("Invalid drive");
      return;
    }
    OutLine(DriveText(drive) + "\\" + dir);
    return;
  }
  // The size test keeps a lone quote, which is both front and back, from being taken for a pair.
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
    path = path.substr(1, path.size() - 2);
  if (dos::ChDir(path) == dos::kOk) return;
  // A long host name typed as it stands ("CD My Projects"): its DOS name is taken.
  std::string here, dosName;
  struct stat st;
  if (path.find_first_of("\\:/") == std::string::npos && dos::HostPathOf(".", here) == dos::kOk &&
      stat((here + "/" + path).c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
      dos::DosPathOf(here + "/" + path, dosName) == dos::kOk && dos::ChDir(dosName) == dos::kOk)
    return;
  ErrLine("Invalid directory");
}

void Cls(const std::string&) {
  Out("\x1b[H\x1b[2J");  // CUP home, ED 2: erase the whole display
}

void Echo(const std::string& tail) {
  State& st = Interp();
  // The delimiter that ended the word "ECHO" is not part of the text: "ECHO." prints an
  // empty line, "ECHO  x" prints " x".
  std::string text = tail.empty() ? tail : tail.substr(1);
  std::string word = UpperText(Trim(text));
  // A dot makes the rest plain text: "ECHO.ON" prints "ON" and leaves the echo state alone.
  bool dotted = !tail.empty() && tail[0] == '.';
  if (!dotted && word.empty()) {
    OutLine(st.echo ? "ECHO is on" : "ECHO is off");
  } else if (!dotted && word == "ON") {
    st.echo = true;
  } else if (!dotted && word == "OFF") {
    st.echo = false;
  } else {
    OutLine(text);
  }
}

// Only leading blanks are dropped. "SET A=b " keeps the blank that ends the value, and "SET A =b"
// hands SetEnv the name "A" with a blank behind it.
void Set(const std::string& tail) {
  std::string text = tail;
  size_t start = 0;
  while (start < text.size() && IsBlank(text[start])) ++start;
  text = text.substr(start);
  if (Trim(text).empty()) {
    for (const auto& [name, value] : dos::Environment()) OutLine(name + "=" + value);
    return;
  }
  // The first "=" divides, so "SET X=A=B" gives X the value "A=B". A name alone is an error, not a
  // query.
  size_t equals = text.find('=');
  if (equals == std::string::npos || equals == 0) {
    ErrLine("Syntax error");
    return;
  }
  std::string name = text.substr(0, equals);
  std::string value = text.substr(equals + 1);
  // PATH is stored in upper case whether SET or PATH sets it; other values keep their case.
  if (UpperText(name) == "PATH") value = UpperText(value);
  dos::SetEnv(name, value);
}

void Path(const std::string& tail) {
  std::string text = Trim(tail);
  if (text.empty()) {
    std::string path = dos::GetEnv("PATH");
    OutLine(path.empty() ? "No Path" : "PATH=" + path);
    return;
  }
  // "PATH=C:\DOS" and "PATH C:\DOS" mean the same.
  if (text[0] == '=') text = Trim(text.substr(1));
  // A lone ";" stands for an empty path, because an empty tail already means "show it".
  dos::SetEnv("PATH", text == ";" ? "" : UpperText(text));
}

// Nothing stops at once: the prompt loop tests the flag when the current line has returned. The
// batch entries go too, so that none is left to continue.
void Exit(const std::string&) {
  State& st = Interp();
  st.exit = true;
  st.batch.clear();
}

void Ver(const std::string&) {
  OutLine();
  OutLine("KRIL DOS Version 4.01");
  OutLine();
}

void Rem(const std::string&) {}

void Pause(const std::string&) {
  Out("Press any key to continue . . .");
  // The result is not looked at, so end of input or Ctrl-C ends the pause as a key does.
  ReadKey();
  OutLine();
}

// The text takes the usual way through RunCommand, so internal commands and programs work after
// CALL as well; the flag matters only when RunProgram hands it to StartBatch.
void Call(const std::string& tail) {
  RunCommand(tail, true);
}

void GotoCommand(const std::string& tail) {
  Goto(tail);
}

void ShiftCommand(const std::string&) {
  Shift();
}

void IfCommand(const std::string& tail) {
  If(tail);
}

struct Internal {
  const char* name;
  void (*run)(const std::string& tail);
};

// Names must be in upper case, as RunInternal compares them with the upper-cased word. Aliases are
// further rows with the same function.
constexpr Internal kInternals[] = {
    {"CD", Cd},        {"CHDIR", Cd},  {"CLS", Cls},          {"DIR", Dir},
    {"TYPE", Type},    {"ECHO", Echo}, {"SET", Set},          {"PATH", Path},
    {"EXIT", Exit},    {"VER", Ver},   {"REM", Rem},          {"PAUSE", Pause},
    {"COPY", Copy},    {"DEL", Del},   {"ERASE", Del},        {"REN", Ren},
    {"RENAME", Ren},   {"MD", Md},     {"MKDIR", Md},         {"RD", Rd},
    {"RMDIR", Rd},     {"CALL", Call}, {"GOTO", GotoCommand}, {"SHIFT", ShiftCommand},
    {"IF", IfCommand},
};

}  // namespace

// True means the word was dealt with, even if only by an error message; false sends RunCommand on
// to look for a program. An internal name therefore wins over a program of the same name.
bool RunInternal(const std::string& name, const std::string& tail) {
  std::string upper = UpperText(name);
  if (upper.size() == 2 && std::isalpha(static_cast<unsigned char>(upper[0])) && upper[1] == ':' &&
      Trim(tail).empty()) {
    if (dos::SetCurrentDrive(upper[0] - 'A') != dos::kOk) ErrLine("Invalid drive");
    return true;
  }
  for (const Internal& internal : kInternals) {
    std::string_view command = internal.name;
    if (upper == command) {
      internal.run(tail);
      return true;
    }
    // DOS ends an internal command's name at "." and "\" too: "CD..", "CD\", "ECHO.".
    if (upper.size() > command.size() && upper.starts_with(command) &&
        (upper[command.size()] == '.' || upper[command.size()] == '\\')) {
      // The ending character stays in the tail: "CD.." calls Cd with ".." and "ECHO." calls Echo
      // with ".". It is cut from the name as typed, not from the upper-cased copy, so the text
      // keeps its case.
      internal.run(name.substr(command.size()) + tail);
      return true;
    }
  }
  return false;
}

}  // namespace command
