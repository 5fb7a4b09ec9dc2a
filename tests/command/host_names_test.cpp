// Names and wildcards typed for host programs, through the real interpreter: exact host
// names win over DOS names, case twins are never confused, DOS names written by the file
// manager (batch lines of associations and the user menu) reach the entry they name, and
// wildcards expand to host names.
#include <gtest/gtest.h>

#include "platform/dos/host_path.h"
#include "tests/command/command_fixture.h"

namespace {

using command_test::CommandTest;
using command_test::Lf;

// The "[argument]" lines of the recorder's output, joined with blanks.
std::string Arguments(const std::string& out) {
  std::string args;
  for (size_t at = out.find("\n["); at != std::string::npos; at = out.find("\n[", at + 1)) {
    size_t end = out.find("]\n", at);
    if (!args.empty()) args += ' ';
    args += out.substr(at + 2, end - at - 2);
  }
  return args;
}

class HostNamesTest : public CommandTest {
 protected:
  void SetUp() override {
    Program(C("bin/args"));
    for (const char* name : {"Notes.txt", "notes.txt", "UPPER.TXT", "My Report.docx",
                             "Long Name.txt", "long name.txt", "sub/Inner.txt", "Sub/x"})
      Write(C(std::string("t/") + name), name);
  }
  // The arguments the recorder gets for `typed`, run in C:\T.
  std::string ArgsIn(const std::string& typed) {
    return Arguments(Run("", "CD T\nC:\\BIN\\ARGS " + typed + "\nEXIT\n", true).out);
  }
  std::string Alias(const std::string& hostPath) {
    std::string dosPath;
    EXPECT_EQ(dos::DosPathOf(hostPath, dosPath), 0) << hostPath;
    return dosPath;
  }
};

TEST_F(HostNamesTest, ExactNamesFirstAndNeverAGuessBetweenCaseTwins) {
  std::string twinAlias = Alias(C("t/notes.txt"));
  ASSERT_NE(twinAlias, "C:\\T\\NOTES.TXT");  // the twin with the lower-case name is aliased
  std::string twinName = twinAlias.substr(twinAlias.rfind('\\') + 1);
  struct Case {
    std::string typed, arg;
  } cases[] = {
      {"notes.txt", "notes.txt"},  // exact host name, though NOTES.TXT is its twin's DOS name
      {"Notes.txt", "Notes.txt"},
      {"NOTES.TXT", "Notes.txt"},  // the DOS name of one of them
      {twinName, "notes.txt"},     // the alias of the other
      {"upper.txt", "UPPER.TXT"},  // no exact name, one entry: the host's case
      {"\"my report.docx\"", "My Report.docx"},
      // Twins with long names have no DOS name to tell them apart: as typed.
      {"\"LONG NAME.TXT\"", "LONG NAME.TXT"},
      {"\"long name.txt\"", "long name.txt"},
      {"new.txt", "new.txt"},
      // Directories go by the same rules: "sub" and "Sub" are twins.
      {"sub\\inner.txt", C("t/sub/Inner.txt")},
      {"Sub\\X", C("t/Sub/x")},
      {"SUB\\X", C("t/Sub/x")},  // SUB is the DOS name of Sub
      {"C:\\T\\notes.txt", C("t/notes.txt")},
      {"..\\T\\NOTES.TXT", C("t/Notes.txt")},
      {"C:\\T\\sub\\NEW.TXT", C("t/sub/new.txt")},
  };
  for (const auto& c : cases) EXPECT_EQ(ArgsIn(c.typed), c.arg) << c.typed;

  // The case that lost data: rm of the exact name erases that file, not its twin.
  Run("", "CD T\nrm notes.txt\nEXIT\n", true);
  EXPECT_FALSE(std::filesystem::exists(C("t/notes.txt")));
  EXPECT_EQ(Read(C("t/Notes.txt")), "Notes.txt");
}

TEST_F(HostNamesTest, DosNamesOfABatchLineReachTheirOwnEntries) {
  // An association or the user menu writes each file's DOS name into a batch file.
  for (const char* name : {"notes.txt", "Notes.txt", "long name.txt", "Long Name.txt"}) {
    std::string host = C(std::string("t/") + name);
    Write(C("temp.bat"), "@ECHO OFF\r\nCD T\r\nC:\\BIN\\ARGS " + Alias(host) + "\r\ncat " +
                             Alias(host).substr(5) + "\r\n");
    std::string out = Lf(Run("C:\\TEMP.BAT").out);
    EXPECT_EQ(Arguments(out), host) << name;
    EXPECT_NE(out.find("\n" + std::string(name)), std::string::npos) << name << "\n" << out;
  }
}

TEST_F(HostNamesTest, WildcardsExpandToSortedHostNames) {
  for (const char* name : {"b.txt", "-dash.txt", ".hidden.txt", "c.doc", "*.md", "x.md"})
    Write(C(std::string("t/") + name), "");
  struct Case {
    std::string typed, args;
  } cases[] = {
      {"*.txt", "./-dash.txt Long Name.txt Notes.txt UPPER.TXT b.txt long name.txt notes.txt"},
      {"?.txt", "b.txt"},
      {"*.DOC", "My Report.docx c.doc"},  // DOS names (the alias MY....~1.DOC), any case
      {"\"*.txt\"", "*.txt"},
      {"*.none", "*.none"},
      {"*.md", "*.md"},  // an entry of exactly that name
      {"-l sub\\*.*", "-l " + C("t/sub/Inner.txt")},
      {"sub/*.TXT", "sub/Inner.txt"},
      {"C:\\T\\S*\\x", "C:\\T\\S*\\x"},  // wildcards only in the last part
  };
  for (const auto& c : cases) EXPECT_EQ(ArgsIn(c.typed), c.args) << c.typed;

  // A real program, and an internal command, which keeps its DOS meaning.
  std::string out = Lf(Run("", "CD T\nls -1 x.* ?.txt\nECHO *.txt\nEXIT\n", true).out);
  EXPECT_NE(out.find(">b.txt\nx.md\n"), std::string::npos) << out;
  EXPECT_NE(out.find(">*.txt\n"), std::string::npos) << out;
}

}  // namespace
