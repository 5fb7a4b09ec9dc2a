// COMMAND /C with internal commands: ECHO forms, redirection and pipes, the file
// commands, SET and PATH, and the messages of what fails.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/dos/host_path.h"
#include "tests/command/command_fixture.h"

namespace {

using command_test::CommandTest;
using command_test::Lf;

TEST_F(CommandTest, EchoFormsAndLinesThatRunNothing) {
  struct Case {
    const char* line;
    const char* out;
  } cases[] = {
      {"ECHO hello world", "hello world\n"},
      {"echo  two blanks", " two blanks\n"},
      {"ECHO.", "\n"},
      {"ECHO.text", "text\n"},
      {"ECHO", "ECHO is on\n"},
      {"ECHO   ", "ECHO is on\n"},
      {"@ECHO quiet", "quiet\n"},
      {"ECHO \"a|b>c\"", "\"a|b>c\"\n"},
      // At the prompt DOS expands no variables: a name holding % stays as typed.
      {"ECHO %PATH% 100%", "%PATH% 100%\n"},
      {"REM > made.txt | nosuch", ""},
      {"VER", "\nKRIL DOS Version 4.01\n\n"},
      {"   ", ""},
  };
  for (const auto& c : cases) {
    auto r = Run(c.line);
    EXPECT_EQ(Lf(r.out), c.out) << c.line;
    EXPECT_EQ(r.status, 0) << c.line;
  }
  EXPECT_FALSE(std::filesystem::exists(C("made.txt")));
}

TEST_F(CommandTest, RedirectionAndPipes) {
  Write(C("in.txt"), "pear\napple\n");
  Write(C("My Notes.txt"), "old\n");
  std::string alias;
  ASSERT_EQ(dos::DosPathOf(C("My Notes.txt"), alias), 0);

  Run("ECHO one>C:\\OUT.TXT");
  Run("echo two >> c:\\out.txt");
  // As in DOS, the blank before ">>" belongs to ECHO's text.
  EXPECT_EQ(Read(C("out.txt")), "one\r\ntwo \r\n");
  EXPECT_EQ(Lf(Run("sort < C:\\IN.TXT").out), "apple\npear\n");
  EXPECT_EQ(Lf(Run("TYPE IN.TXT | sort | head -1").out), "apple\n");
  EXPECT_EQ(Lf(Run("ECHO piped| cat").out), "piped\n");
  EXPECT_EQ(Run("ECHO gone > NUL").out, "");
  // An alias names the long host file: the text lands in it, no new file appears.
  Run("ECHO new>" + alias);
  EXPECT_EQ(Read(C("My Notes.txt")), "new\r\n");
  // The redirection of a program that cannot be found still creates its file, as DOS.
  auto r = Run("NOSUCH > D:\\EMPTY.TXT");
  EXPECT_EQ(Lf(r.out), "Bad command or file name\n");
  EXPECT_EQ(Read(D("empty.txt")), "");
  EXPECT_EQ(Lf(Run("TYPE < C:\\NONE.TXT").out), "File not found\n");
  EXPECT_EQ(Lf(Run("ECHO x >").out), "Syntax error\n");
}

TEST_F(CommandTest, FileCommands) {
  Write(C("a.txt"), "alpha\n");
  Write(C("b.txt"), "beta\n");
  Write(C(".hidden"), "h");
  auto r = Run("",
               "MD SUB\nCD SUB\nCD\nCOPY C:\\*.TXT\nREN A.TXT *.BAK\nCD..\n"
               "COPY C:\\SUB\\A.BAK D:\\COPY.TXT\nDEL C:\\SUB\\B.TXT\nTYPE D:\\COPY.TXT\n"
               "RD SUB\nMD C:\\EMPTY\nRD C:\\EMPTY\nEXIT\n",
               true);
  std::string out = Lf(r.out);
  EXPECT_NE(out.find("C:\\SUB>C:\\SUB\n"), std::string::npos) << out;
  EXPECT_NE(out.find("C:\\A.TXT\nC:\\B.TXT\n        2 File(s) copied\n"), std::string::npos) << out;
  EXPECT_NE(out.find("alpha\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Invalid path, not directory,\nor directory not empty\n"), std::string::npos)
      << out;
  EXPECT_EQ(Read(C("sub/a.bak")), "alpha\n");
  EXPECT_FALSE(std::filesystem::exists(C("sub/b.txt")));
  EXPECT_FALSE(std::filesystem::exists(C("empty")));
  EXPECT_EQ(Read(D("copy.txt")), "alpha\n");

  std::string dir = Lf(Run("DIR").out);
  EXPECT_NE(dir.find(" Directory of  C:\\\n"), std::string::npos) << dir;
  EXPECT_NE(dir.find("A        TXT         6  "), std::string::npos) << dir;
  EXPECT_NE(dir.find("SUB              <DIR>  "), std::string::npos) << dir;
  EXPECT_NE(dir.find("        3 File(s) "), std::string::npos) << dir;
  EXPECT_EQ(dir.find("HIDDEN"), std::string::npos) << dir;
  std::string wide = Lf(Run("DIR/W *.TXT").out);
  EXPECT_NE(wide.find("A        TXT   B        TXT\n"), std::string::npos) << wide;
  EXPECT_NE(Lf(Run("DIR *.ZZZ").out).find("File not found\n"), std::string::npos);

  EXPECT_EQ(Lf(Run("COPY C:\\A.TXT C:\\A.TXT").out),
            "File cannot be copied onto itself\n        0 File(s) copied\n");
  Run("DEL *.*", "n\n");
  EXPECT_TRUE(std::filesystem::exists(C("a.txt")));
  Run("DEL *.*", "y\n");
  EXPECT_FALSE(std::filesystem::exists(C("a.txt")));
  EXPECT_TRUE(std::filesystem::exists(C(".hidden")));
}

TEST_F(CommandTest, PauseAndPagedDirWaitForAKey) {
  EXPECT_EQ(Lf(Run("PAUSE", "k").out), "Press any key to continue . . .\n");
  for (int i = 0; i < 30; ++i) Write(C("f" + std::to_string(i) + ".txt"), "");
  // 23 lines a page on a 25-row screen: 4 heading lines, 30 files and the total.
  std::string out = Lf(Run("DIR /P", "kk").out);
  size_t first = out.find("Strike a key when ready . . .\n");
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_EQ(std::count(out.begin(), out.begin() + long(first), '\n'), 23) << out;
  EXPECT_EQ(out.find("Strike", first + 1), std::string::npos) << out;
  EXPECT_NE(out.find("       30 File(s)"), std::string::npos) << out;
}

TEST_F(CommandTest, Failures) {
  struct Case {
    const char* line;
    const char* out;
    int status;
  } cases[] = {
      {"nosuch", "Bad command or file name\n", 1},
      {"nosuch.exe /x", "Bad command or file name\n", 1},
      {"CD NOWHERE", "Invalid directory\n", 0},
      {"Q:", "Invalid drive\n", 0},
      {"TYPE NONE.TXT", "File not found - NONE.TXT\n", 0},
      {"REN NONE.TXT X.TXT", "Duplicate file name or File not found\n", 0},
      {"DEL NONE.TXT", "File not found\n", 0},
      {"MD", "Required parameter missing\n", 0},
      {"SET NOEQUALS", "Syntax error\n", 0},
  };
  for (const auto& c : cases) {
    auto r = Run(c.line);
    EXPECT_EQ(Lf(r.out), c.out) << c.line;
    EXPECT_EQ(r.status, c.status) << c.line;
  }
}

TEST_F(CommandTest, SetPathAndDriveChange) {
  auto r = Run("",
               "SET Greeting=hello there\nSET\nPATH c:\\bin;D:\\\nPATH\nPATH ;\nPATH\n"
               "D:\nCD\nSET GREETING=\nSET\nEXIT\n",
               true);
  std::string out = Lf(r.out);
  EXPECT_NE(out.find("GREETING=hello there\n"), std::string::npos) << out;
  EXPECT_NE(out.find("PATH=C:\\BIN;D:\\\n"), std::string::npos) << out;
  EXPECT_NE(out.find("No Path\n"), std::string::npos) << out;
  EXPECT_NE(out.find("D:\\>D:\\\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("GREETING=hello there\n", out.find("D:\\>D:\\")), std::string::npos) << out;
  // COMSPEC names our interpreter when the host names none (home is not on a drive
  // here, so the variable is absent); a COMSPEC of the host is kept.
  auto kept = Run("SET", "", false, {"COMSPEC=C:\\OTHER.EXE"});
  EXPECT_NE(Lf(kept.out).find("COMSPEC=C:\\OTHER.EXE\n"), std::string::npos);
}

}  // namespace
