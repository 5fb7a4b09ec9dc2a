// Runs KRILEDIT on the headless PC over files in a temporary directory mapped as drive E:.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor_app.h"
#include "framework/text_buffer.h"
#include "framework/view.h"
#include "platform/dos/dos.h"
#include "platform/pc/bios.h"
#include "platform/pc/headless.h"
#include "tests/support/test_support.h"

namespace editor_test {

namespace hl = pc::headless;
namespace kb = fw::kb;

class EditorTest : public ::testing::Test {
 public:
  void SetUp() override { Fresh(); }
  // A fresh PC whose current drive is E:.
  static void Fresh() {
    hl::Start();
    dos::SetCurrentDrive(4);
  }
  void TearDown() override { hl::Stop(); }

  // Runs the whole program with the script so far; -1 when the script ran out first.
  int Run(const std::vector<std::string>& args) {
    std::vector<std::string> words = {"KRILEDIT"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    try {
      return kriledit::EditorMain(static_cast<int>(words.size()), argv.data());
    } catch (const hl::ScriptEnded&) {
      return -1;
    }
  }

  static void Key(uint16_t key) { hl::Key(key & 0xFF, key >> 8); }
  static void Type(const std::string& text) { hl::Text(text); }
  // A key with Shift held; the flags stay until the program has read the key.
  static void ShiftKey(uint16_t key, int times = 1) {
    hl::Shift(0x02);
    for (int i = 0; i < times; ++i) Key(key);
    hl::Wait(20);
    hl::Shift(0);
  }
  static void Click(int column, int row) {
    hl::Mouse(column, row, 1);
    hl::Mouse(column, row, 0);
  }

  // True when some row of the screen holds the text.
  static bool OnScreen(const std::string& text) {
    for (const std::string& row : hl::Screen())
      if (row.find(text) != std::string::npos) return true;
    return false;
  }
  // Row `row` (1-based) of the text area of a full-desktop editor window: screen row
  // row + 2, columns 2 to 79.
  static std::string TextRow(int row) {
    std::string s = hl::RowText(row + 2, 2, 78);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

  void Write(const std::string& name, const std::string& bytes) {
    drives_.Dir('E').Write(name, bytes);
  }
  std::string Read(const std::string& name) { return drives_.Dir('E').Read(name); }

  kril::test::DriveMap drives_{"E"};
  const std::string dir_ = drives_.Root('E');
};

}  // namespace editor_test
