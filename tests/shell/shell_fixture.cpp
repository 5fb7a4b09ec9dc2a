/*
 * Gives each test its own pair of host directories as drives C: and D:, and calls the program's
 * main function inside the test process. Keys are queued before a run; the run then ends with the
 * program's exit code, or with -1 once the script is used up. What a pass did is read back from
 * the command buffer, the screen and the files in the home directory.
 */
#include "tests/shell/shell_fixture.h"

#include <fstream>
#include <iterator>
#include <random>

#include "platform/dos/dos.h"
#include "platform/dos/drive_table.h"
#include "platform/pc/pc.h"
#include "shell/startup.h"

using namespace krilmain;

namespace shelltest {

void ShellTest::SetUp() {
  std::random_device random;
  root_ = fs::temp_directory_path() / ("kril-shell-" + std::to_string(random()));
  // HomeHost lies inside C, so this makes both.
  fs::create_directories(HomeHost());
  fs::create_directories(D());
  StartPc();
}

void ShellTest::TearDown() {
  pc::headless::Stop();
  dos::ResetDriveTable();
  // With an error code, a failed removal does not throw out of the clean-up.
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

// Only the PC and the DOS drive state start over; files written under the root stay for the next
// run.
void ShellTest::StartPc(const pc::headless::Options& options) {
  pc::headless::Start(options);
  dos::SetDriveTable({{'C', C().string(), false}, {'D', D().string(), false}});
  dos::SetCurrentDrive(2);
  dos::ChDir("C:\\");
}

int ShellTest::RunWithArgs(const std::vector<std::string>& args) {
  std::vector<std::string> words = {"C:\\KRIL\\KRILMAIN.EXE"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of `words`, so that vector must be complete before this
  // loop and outlive the call.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // The idle call ends the script even while an extended key's scan code is pending;
  // a few more idle calls let the program take the whole last key.
  pc::headless::Drain(4);
  try {
    return FileManagerMain(static_cast<int>(words.size()), argv.data());
  } catch (const pc::headless::ScriptEnded&) {
    return -1;
  }
}

int ShellTest::RunPass(bool firstPass, const std::string& displaySwitch) {
  // Written before every pass, so a request still reading "///" afterwards means that the pass
  // stored nothing.
  SetRequest(firstPass ? "///0" : "///");
  return RunWithArgs({std::to_string(pc::kLauncherSegment),
                      std::to_string(pc::kCommandBufferOffset), kHome, displaySwitch});
}

std::string ShellTest::Request() {
  const uint8_t* buffer = pc::At(pc::kLauncherSegment, pc::kCommandBufferOffset);
  return std::string(reinterpret_cast<const char*>(buffer + 1), buffer[0]);
}

void ShellTest::SetRequest(const std::string& text) {
  uint8_t* buffer = pc::At(pc::kLauncherSegment, pc::kCommandBufferOffset);
  // The length has one byte, so the text may have at most 255 characters; "///0" is stored as 4
  // and four characters.
  buffer[0] = static_cast<uint8_t>(text.size());
  std::copy(text.begin(), text.end(), buffer + 1);
}

void ShellTest::WriteFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  // Binary mode keeps "\r\n" as written, and the temporary stream closes at the end of the
  // statement, before a run reads the file.
  std::ofstream(path, std::ios::binary) << content;
}

std::string ShellTest::ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void PutString(std::vector<uint8_t>& record, size_t offset, const std::string& text) {
  record[offset] = static_cast<uint8_t>(text.size());
  std::copy(text.begin(), text.end(), record.begin() + offset + 1);
}

std::string GetString(const std::vector<uint8_t>& record, size_t offset) {
  return std::string(record.begin() + offset + 1, record.begin() + offset + 1 + record[offset]);
}

std::vector<uint8_t> ShellTest::StateRecord(const std::string& left, const std::string& right) {
  // The paths start 81 bytes apart, one for the length and 80 for text. Zero at 1998 leaves the
  // left panel active.
  std::vector<uint8_t> record(2003, 0);
  PutString(record, 0, left);
  PutString(record, 81, right);
  PutString(record, 567, "*.*");
  PutString(record, 648, "*.*");
  record[1993] = 1;
  record[1995] = 1;
  record[1999] = 1;
  return record;
}

void ShellTest::WriteState(const std::vector<uint8_t>& record) {
  WriteFile(HomeHost() / "kril.tmp", std::string(record.begin(), record.end()));
  // A later pass also reads the marks file; an empty one marks nothing.
  if (!fs::exists(HomeHost() / "kril.sel")) WriteFile(HomeHost() / "kril.sel", "\r\n\r\n\r\n");
}

}  // namespace shelltest
