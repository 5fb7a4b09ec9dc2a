// KRILEDIT: the editor application on the framework, with its menu bar clock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/editor.h"
#include "framework/program.h"

namespace kriledit {

// Commands of the application.
constexpr int kCmNew = 30, kCmOpen = 31, kCmChangeDir = 35, kCmShowClipboard = 100,
              kCmCalculator = 102, kCmCalendar = 103, kCmAbout = 104, kCmUserScreen = 1000;

class MenuBarClock : public fw::View {
 public:
  explicit MenuBarClock(const fw::Rect& bounds);
  void Draw() override;
  fw::Palette GetPalette() const override;
  void Update();

 private:
  uint16_t hour_ = 0xFFFF, minute_ = 0xFFFF, second_ = 0xFFFF;
};

class EditorApp : public fw::Program {
 public:
  EditorApp();
  ~EditorApp() override;

  std::unique_ptr<fw::MenuBar> InitMenuBar(const fw::Rect& bounds) override;
  std::unique_ptr<fw::StatusLine> InitStatusLine(const fw::Rect& bounds) override;
  void HandleEvent(fw::Event& event) override;
  void Idle() override;

  // Start-up after Init(): clock, editor dialogs, clipboard, the first window.
  void Start(int argc, char** argv);
  fw::EditWindow* OpenEditorWindow(const std::string& fileName, bool visible);
  void ShowUserScreen();
  // Hands over the screen and cursor saved at start, for the way out.
  void TakeUserScreen(std::unique_ptr<uint8_t[]>& screen, int& column, int& row);

  MenuBarClock* clock = nullptr;
  fw::EditWindow* clipboardWindow = nullptr;

 private:
  std::unique_ptr<uint8_t[]> savedScreen_;
  int savedColumn_ = 1, savedRow_ = 1;
  bool openAtStart_ = false;
};

// Puts a saved screen (if any) and the cursor (1-based) back.
void RestoreScreen(const uint8_t* screen, int column, int row);

// The program's entry: exactly one argument opens that file, anything else an untitled
// window. Gives the exit code.
int EditorMain(int argc, char** argv);

}  // namespace kriledit
