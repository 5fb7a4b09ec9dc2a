// Program search (order of directories and extensions, case-insensitive host names),
// the working directory of a child, the translation of arguments for host programs,
// and file names that hold shell syntax.
#include <gtest/gtest.h>

#include "platform/dos/host_path.h"
#include "tests/command/command_fixture.h"

namespace {

using command_test::CommandTest;
using command_test::Lf;

// "prog=<name>" of the recorder's output.
std::string ProgName(const std::string& out) {
  size_t at = out.find("prog=");
  if (at == std::string::npos) return out;
  return out.substr(at + 5, out.find('\n', at) - at - 5);
}

TEST_F(CommandTest, SearchOrder) {
  // The current directory before PATH; in a directory .COM, then .EXE, then .BAT.
  Program(C("prog.com"));
  Program(C("prog"));  // seen as PROG.EXE
  Write(C("prog.bat"), "@ECHO batch\r\n");
  Program(C("bin/prog"));
  Program(C("bin/MyTool"));
  Program(D("tools/other"));
  Program(D("tools/MyTool"));
  Program(D("tools/prog"));
  std::vector<std::string> path = {"PATH=" + C("bin") + ":" + D("tools")};
  EXPECT_EQ(ProgName(Run("PROG", "", false, path).out), "prog.com");
  std::filesystem::remove(C("prog.com"));
  EXPECT_EQ(ProgName(Run("prog", "", false, path).out), "prog");
  EXPECT_EQ(Lf(Run("PROG.BAT").out), "batch\n");
  std::filesystem::remove(C("prog"));
  EXPECT_EQ(Lf(Run("prog").out), "batch\n");
  std::filesystem::remove(C("prog.bat"));
  // PATH in its order; host names matched without regard to case.
  EXPECT_NE(Run("PROG", "", false, path).out.find("path=" + C("bin/prog") + "\n"),
            std::string::npos);
  for (const char* typed : {"mytool", "MYTOOL", "MyTool.exe", "OTHER"}) {
    std::string out = Run(typed, "", false, path).out;
    EXPECT_EQ(ProgName(out), std::string(typed) == "OTHER" ? "other" : "MyTool") << typed;
  }
  EXPECT_EQ(ProgName(Run("C:\\BIN\\MYTOOL").out), "MyTool");
  // A directory of the host's PATH that no drive holds is searched too.
  kril::test::TempDir outside;
  Program(outside.Path("hosttool"));
  EXPECT_EQ(ProgName(Run("HOSTTOOL", "", false, {"PATH=" + outside.path()}).out), "hosttool");
  EXPECT_EQ(Lf(Run("HOSTTOOL").out), "Bad command or file name\n");
  // The home directory comes last: MEM.EXE is found with no PATH at all.
  EXPECT_NE(Run("MEM.EXE", "", false, {"PATH="}).out.find("Memory Summary:"), std::string::npos);
}

TEST_F(CommandTest, HostProgramsGetTheDosEnvironmentWithAHostPath) {
  std::filesystem::create_directories(C("bin"));
  kril::test::TempDir outside;
  auto r = Run("", "SET KRILTEST=set in dos\nPATH C:\\BIN\nenv\nEXIT\n", true,
               {"PATH=" + outside.path() + ":/usr/bin:/bin"});
  std::string out = Lf(r.out);
  EXPECT_NE(out.find("\nKRILTEST=set in dos\n"), std::string::npos) << out;
  // The DOS PATH in host form first, then the host's directories that no drive holds.
  EXPECT_NE(out.find("\nPATH=" + drives_.Root('C') + "/bin:" + outside.path() + ":/usr/bin:/bin\n"),
            std::string::npos)
      << out;
  // The tail variables name the child they were meant for.
  size_t pid = out.find("\nKRIL_CMDTAIL_PID=");
  ASSERT_NE(pid, std::string::npos) << out;
  EXPECT_NE(out.find("\nKRIL_CMDTAIL=\n"), std::string::npos) << out;
}

TEST_F(CommandTest, ChildRunsInTheCurrentDosDirectory) {
  Program(C("bin/where"));
  std::filesystem::create_directories(C("Long Directory Name"));
  std::string alias;
  ASSERT_EQ(dos::DosPathOf(C("Long Directory Name"), alias), 0);
  auto r = Run("", "CD " + alias + "\nC:\\BIN\\WHERE\nEXIT\n", true);
  EXPECT_NE(r.out.find("cwd=" + C("Long Directory Name") + "\n"), std::string::npos) << r.out;
  // The long name typed as it stands finds the same directory.
  r = Run("", "CD \"Long Directory Name\"\nCD\nEXIT\n", true);
  EXPECT_NE(r.out.find(">" + alias + "\r\n"), std::string::npos) << r.out;
}

TEST_F(CommandTest, ArgumentsForHostPrograms) {
  Program(C("bin/args"));
  Write(C("docs/My Report.docx"), "r");
  Write(C("docs/plain.txt"), "p");
  Write(C("-rf"), "");
  std::string alias, dirAlias;
  ASSERT_EQ(dos::DosPathOf(C("docs/My Report.docx"), alias), 0);
  std::string aliasName = alias.substr(alias.rfind('\\') + 1);
  struct Case {
    std::string typed;
    std::string arg;
  } cases[] = {
      {alias, C("docs/My Report.docx")},             // an alias becomes the long host name
      {"c:\\docs\\PLAIN.TXT", C("docs/plain.txt")},  // any case, the host's own
      {"C:\\DOCS\\NEW.TXT", C("docs/new.txt")},      // a new file in an existing directory
      {"C:\\NODIR\\X.TXT", "C:\\NODIR\\X.TXT"},      // no such directory: as typed
      {"docs", "docs"},
      {"-RF", "./-rf"},  // an existing file that looks like an option
      {"-la", "-la"},
      {"/R", "/R"},
      {"*.txt", "*.txt"},
      {"\"two words\"", "two words"},
      {"hello", "hello"},
      {"/etc/passwd", "/etc/passwd"},
  };
  for (const auto& c : cases) {
    std::string out = Run("C:\\BIN\\ARGS " + c.typed).out;
    EXPECT_NE(out.find("\n[" + c.arg + "]\n"), std::string::npos) << c.typed << "\n" << out;
  }
  // A plain name in the current directory is given relative: the child runs there.
  auto r = Run("", "CD DOCS\nC:\\BIN\\ARGS " + aliasName + " plain.txt\nEXIT\n", true);
  EXPECT_NE(r.out.find("\n[My Report.docx]\n[plain.txt]\n"), std::string::npos) << r.out;
}

TEST_F(CommandTest, FileNamesWithShellSyntaxStayOneLiteralArgument) {
  Program(C("bin/prog"));
  const char* names[] = {
      "a;b.txt", "$(touch pwned1).txt", "`touch pwned2`.txt", "x & touch pwned3.txt",
      "p|q.txt", "two  spaces.txt",     "semi; rm -rf x.txt", "quote\"s.txt",
  };
  for (const char* name : names) {
    std::string host = C(std::string("dir/") + name);
    Write(host, "data");
    std::string dosPath;
    ASSERT_EQ(dos::DosPathOf(host, dosPath), 0) << name;
    // An association's batch line: the file reaches the program as its DOS name.
    Write(C("temp.bat"), "@ECHO OFF\r\nC:\\BIN\\PROG " + dosPath + "\r\n");
    std::string out = Lf(Run("C:\\TEMP.BAT").out);
    EXPECT_EQ(out, "prog=prog\n[" + host + "]\ncwd=" + drives_.Root('C') +
                       "\npath=" + C("bin/prog") + "\n")
        << name;
  }
  for (const char* pwned : {"pwned1", "pwned2", "pwned3"}) {
    EXPECT_FALSE(std::filesystem::exists(C(pwned))) << pwned;
    EXPECT_FALSE(std::filesystem::exists(C(std::string("dir/") + pwned))) << pwned;
  }
  // Typed at the prompt with quotes, the long name is passed as it stands.
  std::string out = Lf(Run("C:\\BIN\\PROG \"$(touch pwned1).txt\"").out);
  EXPECT_NE(out.find("\n[$(touch pwned1).txt]\n"), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(C("pwned1")));
}

}  // namespace
