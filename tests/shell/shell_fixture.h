// Runs the file manager on the headless PC with drive C: and D: on temporary directories
// and the home directory C:\KRIL\.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/pc/headless.h"

namespace shelltest {

namespace fs = std::filesystem;

constexpr const char* kHome = "C:\\KRIL\\";

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts a fresh PC with the options and maps the drives; tests that need another
  // screen call it again before the first run.
  void StartPc(const pc::headless::Options& options = {});

  // One pass of KRILMAIN with the CommandBuffer set as the launcher sets it. Returns the
  // exit code, or -1 when the script ran out first.
  int RunPass(bool firstPass, const std::string& displaySwitch = "");
  int RunWithArgs(const std::vector<std::string>& args);

  std::string Request();  // the CommandBuffer text after the pass
  void SetRequest(const std::string& text);

  fs::path C() const { return root_ / "c"; }
  fs::path D() const { return root_ / "d"; }
  fs::path HomeHost() const { return C() / "kril"; }

  static void WriteFile(const fs::path& path, const std::string& content);
  static std::string ReadFile(const fs::path& path);

  // A state record of the defaults with both panels on the given DOS directories.
  // WriteState also provides an empty KRIL.SEL when there is none.
  std::vector<uint8_t> StateRecord(const std::string& left, const std::string& right);
  void WriteState(const std::vector<uint8_t>& record);

 private:
  fs::path root_;
};

// Puts a length-prefixed string at an offset of a record.
void PutString(std::vector<uint8_t>& record, size_t offset, const std::string& text);
std::string GetString(const std::vector<uint8_t>& record, size_t offset);

}  // namespace shelltest
