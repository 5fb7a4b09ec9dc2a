// The file manager on the headless PC with the left panel on a directory of C: and the
// right one on D:\, for the user menu, the associations and the memory report.
#pragma once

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

}  // namespace usermenutest
