// The file commands on the headless PC: two panels on directories of drive C:, scripted
// keys, the screen read back.
#pragma once

#include <string>

#include "fileops/commands.h"
#include "panels/panel.h"
#include "panels/panel_draw.h"
#include "platform/pc/mouse.h"
#include "tests/fileops/fileops_fixture.h"

using namespace krilmain;

namespace fileopstest {

constexpr uint8_t kEnter = 13, kEsc = 27, kBackspace = 8;

class CommandTest : public FileopsTest {
 protected:
  void SetUp() override {
    FileopsTest::SetUp();
    InstallComparator(0);
    ClearOverwriteAll();
  }

  // The panel shows `path` (a DOS directory ending in a backslash), freshly read; the
  // left panel is active afterwards unless `active` says otherwise.
  void Show(int panel, const std::string& path, int active = 0) {
    Cfg.ActivePanel = static_cast<uint8_t>(panel);
    Panels[panel].path = path;
    RereadPanel();
    Cfg.ActivePanel = static_cast<uint8_t>(active);
  }
  void Cursor(int panel, const std::string& name) {
    int active = Cfg.ActivePanel;
    Cfg.ActivePanel = static_cast<uint8_t>(panel);
    PlaceCursor(name);
    Cfg.ActivePanel = static_cast<uint8_t>(active);
  }
  void Mark(int panel, const std::string& name) {
    for (int i = 0; i < Panels[panel].count; ++i)
      if (EntryName(Panels[panel].entries[i]) == name) Panels[panel].entries[i].selected = 1;
  }
  bool Marked(int panel, const std::string& name) const {
    for (int i = 0; i < Panels[panel].count; ++i)
      if (EntryName(Panels[panel].entries[i]) == name) return Panels[panel].entries[i].selected;
    return false;
  }
  std::vector<std::string> Names(int panel) const {
    std::vector<std::string> names;
    for (int i = 0; i < Panels[panel].count; ++i)
      names.emplace_back(EntryName(Panels[panel].entries[i]));
    return names;
  }
  std::string CursorName(int panel) {
    PanelEntry* e = CursorEntry(Panels[panel]);
    return e ? std::string(EntryName(*e)) : std::string();
  }
  static void Keys(std::initializer_list<uint8_t> keys) {
    for (uint8_t k : keys) headless::Key(k, k == kEnter ? 0x1C : k == kEsc ? 0x01 : 0);
  }
  static void Extended(uint8_t scan) { headless::Key(0, scan); }
  // Runs a command until it returns (true) or waits for more input than the script holds.
  template <typename Command>
  static bool Run(Command command) {
    // A key still in the BIOS buffer when the script runs out must reach the program.
    headless::Drain(4);
    try {
      command();
      return true;
    } catch (const headless::ScriptEnded&) {
      return false;
    }
  }
  // Every hide of the mouse pointer was matched by a show.
  static bool PointerShown() { return mouse::CursorShown(); }
  static std::string Row(int row, int column, int width) {
    return headless::RowText(row, column, width);
  }
  static bool ScreenHas(const std::string& text) {
    for (const std::string& row : headless::Screen())
      if (row.find(text) != std::string::npos) return true;
    return false;
  }
};

}  // namespace fileopstest
