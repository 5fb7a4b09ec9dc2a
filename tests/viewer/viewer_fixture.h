// Runs KRILVIEW on the headless PC over files in a temporary directory mapped as drive E:.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/bios.h"
#include "platform/pc/headless.h"
#include "tests/support/test_support.h"
#include "viewer/viewer.h"

namespace viewer_test {

namespace hl = pc::headless;

inline constexpr uint16_t kUp = 0x4800, kDown = 0x5000, kPgUp = 0x4900, kPgDn = 0x5100,
                          kEsc = 0x011B;

// Keys as letters, so a table row reads as what the user typed: u d U (PgUp) D (PgDn).
inline std::vector<uint16_t> Keys(const std::string& letters) {
  std::vector<uint16_t> keys;
  for (char ch : letters) {
    if (ch == 'u') keys.push_back(kUp);
    if (ch == 'd') keys.push_back(kDown);
    if (ch == 'U') keys.push_back(kPgUp);
    if (ch == 'D') keys.push_back(kPgDn);
  }
  return keys;
}

// The 80 characters a line of text leaves on its screen row.
inline std::string RowOf(std::string text) {
  text.resize(80, ' ');
  return text;
}

class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override { hl::Start(); }
  void TearDown() override {
    viewer::ViewerClose();
    hl::Stop();
  }

  // Writes a file under its lower-case host name; the viewer opens it as E:\NAME.
  void Write(const std::string& name, const std::string& bytes) {
    drives_.Dir('E').Write(name, bytes);
  }

  // Runs the whole program with the keys in its script, then reads the screen.
  void Run(const std::string& tail, const std::vector<uint16_t>& keys) {
    for (uint16_t key : keys) hl::Key(key & 0xFF, key >> 8);
    try {
      exitCode_ = viewer::RunViewer(tail);
    } catch (const hl::ScriptEnded&) {
      exitCode_ = -1;
    }
  }

  // Rows 1 to 23 of the text area as they stand.
  static std::vector<std::string> TextRows() {
    std::vector<std::string> rows;
    for (int row = 2; row <= 24; ++row) rows.push_back(hl::RowText(row));
    return rows;
  }

  static std::vector<std::string> Expected(const std::vector<std::string>& lines) {
    std::vector<std::string> rows;
    for (const std::string& line : lines) rows.push_back(RowOf(line));
    rows.resize(23, RowOf(""));
    return rows;
  }

  kril::test::DriveMap drives_{"E"};
  const std::string dir_ = drives_.Root('E');
  int exitCode_ = 0;
};

}  // namespace viewer_test
