// A small application on the framework, run on the headless PC: two menus, a status line
// and whatever windows a test puts on the desktop. It records the commands that reach it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/desktop.h"
#include "framework/dialog.h"
#include "framework/menu.h"
#include "framework/program.h"
#include "framework/status_line.h"
#include "platform/pc/headless.h"

namespace framework_test {

namespace hl = pc::headless;
namespace kb = fw::kb;

// Commands reach `commands` only when Program::HandleEvent leaves them uncleared, so a test sees
// just what the framework did not use up itself. kZoom, for example, is recorded in the menu
// tests, where the desktop holds no window.
class TestApp : public fw::Program {
 public:
  std::unique_ptr<fw::MenuBar> InitMenuBar(const fw::Rect& r) override {
    return std::make_unique<fw::MenuBar>(
        r,
        std::vector<fw::MenuItem>{
            {"~F~ile",
             "",
             0,
             0,
             {{"~N~ew", "", 0, 200, {}},
              {"~O~pen...", "F3", kb::kF3, 201, {}},
              fw::Separator(),
              {"E~x~it", "", kb::kEsc, fw::cm::kQuit, {}}}},
            {"~W~indows",
             "",
             0,
             0,
             {{"~T~ile", "", 0, fw::cm::kTile, {}}, {"~Z~oom", "F5", kb::kF5, fw::cm::kZoom, {}}}},
        });
  }
  // An item with an empty text binds its key but draws nothing, so the row shows just F2 and
  // Alt+C. The window tests depend on the hidden items for F6, Shift+F6, Ctrl+F5 and Alt+F3.
  std::unique_ptr<fw::StatusLine> InitStatusLine(const fw::Rect& r) override {
    return std::make_unique<fw::StatusLine>(
        r, std::vector<fw::StatusItem>{{"~F2~ Save", kb::kF2, 202},
                                       {"", kb::kAltX, fw::cm::kQuit},
                                       {"~Alt+C~ Clip", kb::kAltC, 203},
                                       {"", kb::kF6, fw::cm::kNext},
                                       {"", kb::kShiftF6, fw::cm::kPrev},
                                       {"", kb::kCtrlF5, fw::cm::kResize},
                                       {"", kb::kAltF3, fw::cm::kClose}});
  }
  void HandleEvent(fw::Event& event) override {
    fw::Program::HandleEvent(event);
    if (event.what == fw::kEvCommand) {
      commands.push_back(event.command);
      event.Clear();
    }
  }
  void Idle() override {
    // An empty std::function throws when called, hence the test.
    if (onIdle) onIdle();
  }
  std::vector<int> commands;
  std::function<void()> onIdle;
};

class AppTest : public ::testing::Test {
 public:
  void SetUp() override { hl::Start(); }
  void TearDown() override { hl::Stop(); }

  static void Key(uint16_t key) { hl::Key(key & 0xFF, key >> 8); }
  // Screen positions count from 1 and the menu bar takes row 1, so desktop cell (x, y) is column x
  // + 1, row y + 2.
  static void Click(int column, int row) {
    hl::Mouse(column, row, 1);
    hl::Mouse(column, row, 0);
  }
  // Runs the application's loop until the script is used up.
  static void Run(TestApp& app) {
    // ScriptEnded is the normal way out here. A quit command also returns, and the caller cannot
    // tell the two apart.
    try {
      app.Run();
    } catch (const hl::ScriptEnded&) {
    }
  }
  static bool OnScreen(const std::string& text) {
    for (const std::string& row : hl::Screen())
      if (row.find(text) != std::string::npos) return true;
    return false;
  }
};

// A window with a title, for the desktop tests.
inline fw::Window* AddWindow(TestApp& app, const fw::Rect& r, const std::string& title) {
  // The desktop owns the window; the returned pointer is good only until the window is closed or
  // removed.
  auto w = std::make_unique<fw::Window>(r, title, 0);
  w->options |= fw::kOfTileable;
  return app.desktop->Add(std::move(w));
}

}  // namespace framework_test
