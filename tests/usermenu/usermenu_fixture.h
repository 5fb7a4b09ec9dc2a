// The file manager on the headless PC with the left panel on a directory of C: and the
// right one on D:\, for the user menu, the associations and the memory report.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/pc/headless.h"
#include "tests/shell/shell_fixture.h"

namespace usermenutest {

namespace fs = std::filesystem;
namespace hl = pc::headless;

class UserMenuTest : public shelltest::ShellTest {
 protected:
  // A fresh PC; the left panel (active) on `dir` with its cursor on `cursor`.
  void Prepare(const std::string& dir = "C:\\WORK\\", const std::string& cursor = "") {
    StartPc();
    fs::create_directories(Work());
    std::vector<uint8_t> record = StateRecord(dir, "D:\\");
    shelltest::PutString(record, 405, cursor);
    WriteState(record);
  }

  // The host path of C:\WORK\ and of the home directory's files (names as DOS creates them).
  fs::path Work() const { return C() / "work"; }
  fs::path Home(const std::string& name) const { return HomeHost() / name; }
  std::string TempBat() const { return ReadFile(Home("temp.bat")); }

  static bool ScreenHas(const std::string& text) {
    for (const std::string& row : hl::Screen())
      if (row.find(text) != std::string::npos) return true;
    return false;
  }
  static void Extended(uint8_t scan) { hl::Key(0, scan); }
  static void Enter() { hl::Key(0x0D, 0x1C); }
  static void Esc() { hl::Key(0x1B, 0x01); }
};

// COMMAND /C line of the home folder, run in a host directory with C: and D: of the
// fixture; its standard output and error.
inline std::string RunCommand(const std::string& line, const fs::path& directory,
                              const std::string& drives) {
  int out[2];
  EXPECT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    if (chdir(directory.c_str()) != 0) _exit(99);
    setenv("KRIL_DRIVES", drives.c_str(), 1);
    for (const char* name : {"KRIL_PC_FD", "KRIL_CMDTAIL", "KRIL_CMDTAIL_PID", "COMSPEC"})
      unsetenv(name);
    std::string program = std::string(KRIL_HOME_DIR) + "/command";
    execl(program.c_str(), "command", "/C", line.c_str(), static_cast<char*>(nullptr));
    _exit(98);
  }
  close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return text;
}

}  // namespace usermenutest
