// The launcher loop with a stand-in command interpreter: the order of its runs, the
// command lines it builds, the CommandBuffer values and its exit codes.
#include "launcher/launcher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/command/process.h"
#include "platform/dos/drive_table.h"
#include "platform/pc/pc.h"

namespace {

namespace fs = std::filesystem;

class LauncherTest : public ::testing::Test {
 protected:
  // One folder for the whole suite: the stand-in interpreter lives on drive D:.
  static void SetUpTestSuite() {
    ASSERT_TRUE(pc::CreateShared(false, 50));
    std::random_device random;
    dir_ = fs::temp_directory_path() / ("kl" + std::to_string(random() % 100000));
    fs::create_directories(dir_);
    fs::copy_file(FAKE_COMSPEC, dir_ / "fakecom");
    fs::permissions(dir_ / "fakecom", fs::perms::owner_all);
    // C: is the host root (the launcher finds its own path there), D: the test folder.
    std::string drives = "C=/;D=" + dir_.string();
    // The variable has to name the drives before the table is reset, as COMSPEC and the launcher's
    // own path are given in terms of D: and C:.
    setenv(dos::kDrivesVariable, drives.c_str(), 1);
    dos::ResetDriveTable();
    setenv("FAKECOM_LOG", (dir_ / "log").c_str(), 1);
    setenv("FAKECOM_SCRIPT", (dir_ / "script").c_str(), 1);
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  void SetUp() override {
    fs::remove(dir_ / "log");
    dos::SetEnv("COMSPEC", "D:\\FAKECOM.EXE");
    std::string path = dos::ProgramPath();
    // The trailing backslash stays, since KRILMAIN.EXE is put straight after it: from C:\T\PROG,
    // home_ becomes C:\T\.
    home_ = path.substr(0, path.rfind('\\') + 1);
  }

  int Run(const std::vector<std::string>& replies, const std::vector<std::string>& args = {},
          const std::string& startDir = "") {
    std::ofstream script(dir_ / "script");
    for (const std::string& reply : replies) script << reply << "\n";
    script.close();
    std::vector<std::string> words = {"KRIL"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    return LauncherMain(static_cast<int>(argv.size()), argv.data(), startDir);
  }

  std::vector<std::string> Log() {
    std::ifstream in(dir_ / "log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::string Start(const std::string& buffer, const std::string& sw = "") {
    return "[" + buffer + "] " + FileManagerTail(home_, sw);
  }

  static inline fs::path dir_;
  std::string home_;
};

TEST(LauncherTail, FileManagerCommandLine) {
  EXPECT_EQ(FileManagerTail("C:\\KRIL\\", ""), "/C C:\\KRIL\\KRILMAIN.EXE 4096 82 C:\\KRIL\\ ");
  EXPECT_EQ(FileManagerTail("C:\\KRIL\\", "c"), "/C C:\\KRIL\\KRILMAIN.EXE 4096 82 C:\\KRIL\\ c");
}

TEST_F(LauncherTest, RunsEachRequestAndStartsTheFileManagerAgainUntilExit) {
  // The lower-case exit is run like dir and the loop goes on; EXIT is handed to the interpreter
  // too, but then the launcher ends with 0.
  EXPECT_EQ(Run({"dir", "exit", "EXIT"}), 0);
  std::vector<std::string> expected = {
      Start("///0"), "[dir] /C dir", Start("///"), "[exit] /C exit", Start("///"), "[EXIT] /C EXIT",
  };
  EXPECT_EQ(Log(), expected);
}

TEST_F(LauncherTest, EndsWithCodeOneWhenTheFileManagerLeftTheBufferAlone) {
  EXPECT_EQ(Run({"dir", "-"}), 1);
  std::vector<std::string> expected = {Start("///0"), "[dir] /C dir", Start("///")};
  EXPECT_EQ(Log(), expected);
}

TEST_F(LauncherTest, RequestBeginningWithThreeSlashesIsNeverRun) {
  // An answer that begins with the three slashes counts as no answer, like a buffer left alone, so
  // no "/C ///x" follows in the log.
  EXPECT_EQ(Run({"///x"}), 1);
  EXPECT_EQ(Log(), std::vector<std::string>{Start("///0")});
}

TEST_F(LauncherTest, OnlyTheFirstCharacterOfTheArgumentIsTheSwitch) {
  struct Case {
    std::vector<std::string> args;
    std::string passed;
  };
  const Case cases[] = {{{}, ""}, {{"cga"}, "c"}, {{"/C"}, "/"}, {{"M", "x"}, "M"}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.passed);
    fs::remove(dir_ / "log");
    EXPECT_EQ(Run({"EXIT"}, test.args), 0);
    ASSERT_FALSE(Log().empty());
    EXPECT_EQ(Log()[0], Start("///0", test.passed));
  }
}

// `kril DIR`: the directory follows the switch, or stands in its place, on the first start
// of the file manager only; later passes come back where the user left.
TEST_F(LauncherTest, StartDirectoryGoesToTheFirstPassOnly) {
  for (const std::string sw : {"", "c"}) {
    SCOPED_TRACE(sw);
    fs::remove(dir_ / "log");
    EXPECT_EQ(Run({"dir", "EXIT"}, sw.empty() ? std::vector<std::string>{} : std::vector{sw},
                  "D:\\WORK\\"),
              0);
    std::string first = FileManagerTail(home_, sw) + (sw.empty() ? "" : " ") + "D:\\WORK\\";
    std::vector<std::string> expected = {"[///0] " + first, "[dir] /C dir", Start("///", sw),
                                         "[EXIT] /C EXIT"};
    EXPECT_EQ(Log(), expected);
  }
}

TEST_F(LauncherTest, MissingCommandInterpreterEndsWithCodeOne) {
  for (const char* comspec : {"D:\\NOPE.EXE", ""}) {
    SCOPED_TRACE(comspec);
    dos::SetEnv("COMSPEC", comspec);
    EXPECT_EQ(Run({"EXIT"}), 1);
    EXPECT_TRUE(Log().empty());
  }
}

}  // namespace
