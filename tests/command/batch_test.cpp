// Batch files: echo, labels and GOTO, IF in all its forms, SHIFT and %0 to %9, %VAR%,
// CALL against chaining, EXIT, and both line ends.
#include <gtest/gtest.h>

#include "tests/command/command_fixture.h"

namespace {

using command_test::CommandTest;
using command_test::Lf;

TEST_F(CommandTest, ControlFlowTable) {
  Program(C("bin/exit3"));
  Write(C("here.txt"), "x");
  struct Case {
    const char* lines;  // joined with CR LF into C:\T.BAT
    const char* args;
    const char* out;
  } cases[] = {
      {"@ECHO OFF|GOTO skip|ECHO not shown|:skip|ECHO shown", "", "shown\n"},
      {"@echo off|goto :END|echo no|:end extra words|echo yes", "", "yes\n"},
      {"@ECHO OFF|GOTO nowhere|ECHO after", "", "Label not found\n"},
      {"@ECHO OFF|ECHO %0 [%1] [%2] [%3]", "one two", "C:\\T.BAT [one] [two] []\n"},
      {"@ECHO OFF|:loop|IF \"%1\"==\"\" GOTO done|ECHO arg %1|SHIFT|GOTO loop|:done|ECHO end",
       "a b c", "arg a\narg b\narg c\nend\n"},
      {"@ECHO OFF|IF EXIST HERE.TXT ECHO yes|IF NOT EXIST HERE.TXT ECHO no|"
       "IF EXIST NONE.TXT ECHO bad|IF EXIST *.TXT ECHO wild|IF EXIST BIN\\NUL ECHO dir",
       "", "yes\nwild\ndir\n"},
      {"@ECHO OFF|C:\\BIN\\EXIT3 > NUL|IF ERRORLEVEL 3 ECHO ge3|IF ERRORLEVEL 4 ECHO ge4|"
       "IF NOT ERRORLEVEL 4 ECHO lt4",
       "", "ge3\nlt4\n"},
      {"@ECHO OFF|IF %1==Abc ECHO same|IF %1==abc ECHO case|IF NOT %1==x ECHO not", "Abc",
       "same\nnot\n"},
      {"@ECHO OFF|IF ==x ECHO bad", "", "Syntax error\n"},
      {"@ECHO OFF|SET WHO=kril|ECHO hello %WHO%, 100%%", "", "hello kril, 100%\n"},
      {"@ECHO OFF|EXIT|ECHO never", "", ""},
      {"@ECHO OFF|REM a remark > made.txt|  :label|ECHO done", "", "done\n"},
  };
  for (const auto& c : cases) {
    std::string text = c.lines;
    for (size_t p; (p = text.find('|')) != std::string::npos;) text.replace(p, 1, "\r\n");
    // "|" in the table stands for a line end; a real pipe is never needed here.
    Write(C("t.bat"), text + "\r\n");
    std::string line = std::string("C:\\T.BAT") + (*c.args ? " " : "") + c.args;
    EXPECT_EQ(Lf(Run(line).out), c.out) << c.lines;
  }
}

TEST_F(CommandTest, EchoOnShowsEachLineAfterThePrompt) {
  Write(C("t.bat"), "ECHO first\r\n@ECHO second\r\nECHO OFF\r\nECHO third\r\n");
  EXPECT_EQ(Lf(Run("T").out), "\nC:\\>ECHO first\nfirst\nsecond\n\nC:\\>ECHO OFF\nthird\n");
}

TEST_F(CommandTest, CallReturnsAndChainingDoesNot) {
  Write(C("inner.bat"), "@ECHO OFF\r\nECHO inner %1\r\n");
  Write(C("caller.bat"), "@ECHO OFF\r\nCALL INNER x\r\nECHO back\r\n");
  Write(C("chain.bat"), "@ECHO OFF\r\nINNER y\r\nECHO never\r\n");
  EXPECT_EQ(Lf(Run("CALLER").out), "inner x\nback\n");
  EXPECT_EQ(Lf(Run("CHAIN.BAT").out), "inner y\n");
}

TEST_F(CommandTest, LineEndsOfLinuxEditorsAndTheLastLineWithoutOne) {
  Write(C("lf.bat"), "@echo off\necho one\n\necho two");
  EXPECT_EQ(Lf(Run("lf").out), "one\ntwo\n");
}

TEST_F(CommandTest, ExitCodeIsTheErrorLevel) {
  Program(C("bin/exit7"));
  Program(C("bin/exit0"));
  EXPECT_EQ(Run("C:\\BIN\\EXIT7").status, 7);
  EXPECT_EQ(Run("C:\\BIN\\EXIT0").status, 0);
  Write(C("t.bat"), "@ECHO OFF\r\nC:\\BIN\\EXIT7\r\nECHO still running\r\n");
  auto r = Run("T.BAT");
  EXPECT_NE(r.out.find("still running"), std::string::npos);
  EXPECT_EQ(r.status, 7);
  // A batch file in a pipe runs every line, programs included.
  Write(C("two.bat"), "@ECHO OFF\r\nC:\\BIN\\EXIT0\r\nECHO second\r\n");
  std::string piped = Lf(Run("TWO | cat").out);
  EXPECT_NE(piped.find("prog=exit0\n"), std::string::npos) << piped;
  EXPECT_NE(piped.find("second\n"), std::string::npos) << piped;
  // A failing stage before the last of a pipe does not set the level.
  EXPECT_EQ(Run("C:\\BIN\\EXIT7 | C:\\BIN\\EXIT0").status, 0);
}

}  // namespace
