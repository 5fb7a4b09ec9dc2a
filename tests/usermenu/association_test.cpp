// Extension associations: the macros, the reading of KRIL.EXT, Enter on a file with the
// TEMP.BAT it writes, and file names that hold shell syntax run through the real command
// interpreter.
#include <sys/stat.h>

#include <cstdlib>
#include <random>

#include "panels/panel.h"
#include "platform/dos/dos.h"
#include "state/config.h"
#include "state/error.h"
#include "tests/usermenu/usermenu_fixture.h"
#include "usermenu/associations.h"
#include "usermenu/text_file.h"

using namespace krilmain;

namespace usermenutest {
namespace {

// The table fixes how macros are read from left to right, the longer form first: "!.!!" is the
// full name followed by "!", giving FILE.TXTFILE, and "!!!" is a literal "!" followed by the bare
// name. A name without an extension expands to itself for both "!.!" and "!". Results are cut at
// 79 characters: a 74-character directory leaves room for just "FILE." of FILE.TXT.
TEST(Macros, ExpandForTheFileAndDirectory) {
  struct Case {
    std::string command, name, directory, result;
  };
  // These two lengths sit on either side of the cut. After 77 characters a doubled "%" fills
  // places 78 and 79 exactly; after 78 only one place is left, so the pair is dropped whole and
  // the result stays at 78.
  const std::string x77(77, 'X'), x78(78, 'X');
  const Case cases[] = {
      {"EDIT !.!", "FILE.TXT", "C:\\DOCS\\", "EDIT FILE.TXT"},
      {"!\\!.!", "FILE.TXT", "C:\\DOCS\\", "C:\\DOCS\\FILE.TXT"},
      {"!:", "FILE.TXT", "C:\\DOCS\\", "C:"},
      {"!:", "FILE.TXT", "D:\\", "D:"},
      {"!!", "FILE.TXT", "C:\\DOCS\\", "!"},
      {"!.BAK", "FILE.TXT", "C:\\DOCS\\", "FILE.BAK"},
      {"VIEW !", "FILE.TXT", "C:\\DOCS\\", "VIEW FILE"},
      {"!!.!", "FILE.TXT", "C:\\DOCS\\", "!.FILE"},
      {"!.!!", "FILE.TXT", "C:\\DOCS\\", "FILE.TXTFILE"},
      {"!!!", "FILE.TXT", "C:\\DOCS\\", "!FILE"},
      {"!\\\\", "FILE.TXT", "C:\\DOCS\\", "C:\\DOCS\\\\"},
      {"!.! !", "README", "C:\\", "README README"},
      {" LEADING", "FILE.TXT", "C:\\", " LEADING"},
      {"ECHO 100%", "FILE.TXT", "C:\\", "ECHO 100%"},
      {std::string(100, 'A'), "FILE.TXT", "C:\\", std::string(79, 'A')},
      {"!\\!.!", "FILE.TXT", "C:\\" + std::string(70, 'D') + "\\",
       ("C:\\" + std::string(70, 'D') + "\\FILE.TXT").substr(0, 79)},
      // A "%" of a name stays itself in the batch file, and its doubling is never cut in two.
      {"!.!", "A%PATH%.TXT", "C:\\", "A%%PATH%%.TXT"},
      {"!\\!", "X.TXT", "C:\\100%\\", "C:\\100%%\\X"},
      {x77 + "!.!", "%A.TXT", "C:\\", x77 + "%%"},
      {x78 + "!.!", "%A.TXT", "C:\\", x78},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.command + " on " + test.directory + test.name);
    EXPECT_EQ(ExpandMacrosFor(test.command, test.name, test.directory), test.result);
  }
}

class AssociationTest : public UserMenuTest {
 protected:
  // Callers spell out the line ends themselves, because several cases depend on CR LF, a lone LF
  // or no line end at all.
  void WriteExt(const std::string& text) { WriteFile(Home("kril.ext"), text); }
};

// Lookups ask with an upper-case extension. Finding nothing is an ordinary answer, an empty
// command with ErrorCode 0, and must stay distinct from a file that cannot be read.
TEST_F(AssociationTest, FindAssociationReadsKrilExt) {
  struct Case {
    const char* what;
    std::string file, extension, command;
  };
  const Case cases[] = {
      {"upper-cased before use", "txt:edit !.!\r\n", "TXT", "EDIT !.!"},
      {"a blank after the colon is kept", "TXT: EDIT\r\n", "TXT", " EDIT"},
      {"a blank before the colon never matches", "TXT :BLANK\r\nTXT:X\r\n", "TXT", "X"},
      {"a blank before the extension never matches", " TXT:BLANK\r\n", "TXT", ""},
      {"the first match wins", "TXT:FIRST\r\nTXT:SECOND\r\n", "TXT", "FIRST"},
      {"an empty first match is no association", "TXT:\r\nTXT:SECOND\r\n", "TXT", ""},
      {"last line without a line end", "DOC:A\r\nTXT:LAST", "TXT", "LAST"},
      {"lone LF line ends", "DOC:A\nTXT:B\nPDF:C\n", "TXT", "B"},
      {"everything after the first colon", "TXT:A:B\r\n", "TXT", "A:B"},
      {"a longer extension is another one", "TXTX:A\r\nTX:B\r\n", "TX", "B"},
      {"an extension nobody names", "TXT:A\r\n", "PDF", ""},
      {"an empty file", "", "TXT", ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    Prepare();
    // The lookup is called directly, without a pass, so the test sets HomeDir itself; the tests
    // that go through RunPass do not.
    HomeDir = shelltest::kHome;
    WriteExt(test.file);
    // Cleared so that the ErrorCode checked below can only come from this lookup.
    ClearError();
    EXPECT_EQ(FindAssociation(test.extension), test.command);
    EXPECT_EQ(ErrorCode, 0);
  }

  Prepare();
  HomeDir = shelltest::kHome;
  fs::remove(Home("kril.ext"));
  EXPECT_EQ(FindAssociation("TXT"), "");
  EXPECT_EQ(ErrorCode, 0);

  // A FIFO exists but is no regular file, and a plain blocking open for reading would wait for a
  // writer. The lookup has to return with ReadError instead of hanging. The name is free because
  // the file was removed above.
  ASSERT_EQ(mkfifo(Home("kril.ext").c_str(), 0644), 0);
  EXPECT_EQ(FindAssociation("TXT"), "");
  EXPECT_EQ(ErrorCode, ReadError);
  EXPECT_EQ(ErrorName, "C:\\KRIL\\KRIL.EXT");
}

TEST_F(AssociationTest, RandomAssociationFilesGiveOneLineCommands) {
  // Whatever KRIL.EXT holds, a found command is one upper-case line of the cut length,
  // and its expansion stays within 79 characters.
  std::mt19937 random(5);
  // The pieces are chosen to collide: matching prefixes in both cases, split and lone line ends,
  // the DOS end-of-file character, macros, and a run of 300 letters to overflow a line. The draw
  // below uses a literal 14, so a new piece needs that number changed too.
  const std::string pieces[] = {"TXT:",
                                "txt:",
                                "\r",
                                "\n",
                                "\r\n",
                                " ",
                                "!",
                                "!.!",
                                "!\\",
                                "!:",
                                "x",
                                "\x1A",
                                std::string(300, 'q'),
                                ":"};
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    std::string file;
    // Joins 0 to 39 pieces, so the empty file occurs as well.
    for (int i = static_cast<int>(random() % 40); i > 0; --i) file += pieces[random() % 14];
    Prepare();
    HomeDir = shelltest::kHome;
    WriteExt(file);
    ClearError();
    std::string command = FindAssociation("TXT");
    EXPECT_EQ(ErrorCode, 0);
    // The line limit covers the whole line, and "TXT:" takes four characters of it.
    EXPECT_LE(command.size(), kTextLineMax - 4);
    // A line end inside the command would turn one batch line into several.
    EXPECT_EQ(command.find_first_of("\r\n\x1A"), std::string::npos);
    EXPECT_EQ(command, UpperCase(command));
    // Both the name and the directory hold a "%", so the doubling is at work while the length
    // limit is checked.
    EXPECT_LE(ExpandMacrosFor(command, "A%B.TXT", "C:\\%\\").size(), kExpandedMax);
  }
}

TEST_F(AssociationTest, EnterOnAFileWritesTheTwoLineBatch) {
  // The "bat" line is a trap for the last part of this test: if it were consulted for README.BAT,
  // the request would be TEMP.BAT.
  WriteExt("txt:edit !.!\r\nbat:never\r\n");
  WriteFile(Work() / "file.txt", "text");
  WriteFile(Work() / "readme.bat", "");
  Prepare("C:\\WORK\\", "FILE.TXT");
  // Keys are given before RunPass, which then works through them.
  Enter();
  EXPECT_EQ(RunPass(false), 0);
  EXPECT_EQ(Request(), "C:\\KRIL\\TEMP.BAT");
  EXPECT_EQ(TempBat(), "@ECHO OFF\r\nEDIT FILE.TXT\r\n");

  // An older, longer TEMP.BAT leaves nothing behind.
  WriteFile(Home("temp.bat"), std::string(500, 'x'));
  Prepare("C:\\WORK\\", "FILE.TXT");
  Enter();
  EXPECT_EQ(RunPass(false), 0);
  // The whole file is compared, so of the 500 old bytes only the 26 new ones may remain.
  EXPECT_EQ(TempBat(), "@ECHO OFF\r\nEDIT FILE.TXT\r\n");

  // A program runs itself; KRIL.EXT is not consulted.
  fs::remove(Home("temp.bat"));
  Prepare("C:\\WORK\\", "README.BAT");
  Enter();
  EXPECT_EQ(RunPass(false), 0);
  EXPECT_EQ(Request(), "README.BAT");
  EXPECT_FALSE(fs::exists(Home("temp.bat")));
}

// In each of these cases the pass must end without a request, which shows as -1 and "///", and
// without an error box, since having nothing to run is no failure.
TEST_F(AssociationTest, NothingToRunLeavesTheCommandLineEmpty) {
  struct Case {
    const char* what;
    std::string ext, cursor;
  };
  // The last case pairs a line with an empty extension, ":X", with a file that has none; the two
  // must not match.
  const Case cases[] = {
      {"no KRIL.EXT", "", "FILE.TXT"},
      {"no line for the extension", "DOC:X\r\n", "FILE.TXT"},
      {"an empty command", "TXT:\r\n", "FILE.TXT"},
      {"a name without extension", ":X\r\n", "NOEXT"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    // Files stay on the drive from one case to the next, so the previous KRIL.EXT has to go. An
    // empty ext then means no file at all, not an empty one.
    fs::remove(Home("kril.ext"));
    if (!test.ext.empty()) WriteExt(test.ext);
    WriteFile(Work() / "file.txt", "");
    WriteFile(Work() / "noext", "");
    Prepare("C:\\WORK\\", test.cursor);
    Enter();
    EXPECT_EQ(RunPass(false), -1);
    EXPECT_EQ(Request(), "///");
    // The prompt and 79 blanks make up the full 80-column row, so leftover text anywhere on it
    // would show.
    EXPECT_EQ(hl::RowText(25), ">" + std::string(79, ' '));
    EXPECT_FALSE(ScreenHas("Can't"));
  }
}

// Each case breaks one of the two files Enter needs: KRIL.EXT, which is read first, or TEMP.BAT,
// which is written once a command is found.
TEST_F(AssociationTest, FileFailuresShowTheErrorBoxAndEmptyTheCommandLine) {
  struct Case {
    const char* what;
    bool fifoExt;
    std::string message, name;
  };
  const Case cases[] = {
      {"KRIL.EXT unreadable", true, "Can't read the", "C:\\KRIL\\KRIL.EXT"},
      {"TEMP.BAT cannot be created", false, "Can't write the", "C:\\KRIL\\TEMP.BAT"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    fs::remove(Home("kril.ext"));
    // remove_all copes with TEMP.BAT as a file, as a directory or missing.
    fs::remove_all(Home("temp.bat"));
    if (test.fifoExt)
      ASSERT_EQ(mkfifo(Home("kril.ext").c_str(), 0644), 0);
    else {
      WriteExt("TXT:EDIT !.!\r\n");
      // A directory of that name keeps the batch file from being created, whatever rights the test
      // runs with.
      fs::create_directories(Home("temp.bat"));
    }
    WriteFile(Work() / "file.txt", "");
    Prepare("C:\\WORK\\", "FILE.TXT");
    Enter();
    EXPECT_EQ(RunPass(false), -1);
    // No Esc was given in this pass, so the box is still on the screen when its text is looked
    // for.
    EXPECT_TRUE(ScreenHas(test.message));
    EXPECT_TRUE(ScreenHas(test.name));

    // After the box the command line is empty again, so the next Enter runs nothing.
    Prepare("C:\\WORK\\", "FILE.TXT");
    Enter();
    // The broken file is still in place, so Enter raises the box again; Esc closes it and uncovers
    // the command line for the checks below.
    Esc();
    EXPECT_EQ(RunPass(false), -1);
    EXPECT_EQ(Request(), "///");
    EXPECT_EQ(hl::RowText(25), ">" + std::string(79, ' '));
    EXPECT_FALSE(ScreenHas(test.message));
  }
  fs::remove(Home("kril.ext"));
  fs::remove_all(Home("temp.bat"));
}

TEST_F(AssociationTest, ShellSyntaxInNamesReachesTheProgramAsOneArgument) {
  // Most names carry a touch or a redirection that would leave a file beginning with "pwned" if a
  // shell ever acted on them. The others check that a double blank survives and that "%path%" and
  // "%1" are not replaced as batch variables. The final check expects the eleventh name to be the
  // last one, so add new names before it and adjust T11 there.
  const std::string names[] = {
      "two  words.txt",
      "semi;touch pwned1.txt",
      "amp&touch pwned2.txt",
      "pipe|touch pwned3.txt",
      "gt>pwned4.txt",
      "$(touch pwned5).txt",
      "`touch pwned6`.txt",
      "lt<pwned7.txt",
      "quote\"q;touch pwned8\".txt",
      "a%path%.txt",
      "x%1.txt",
  };
  fs::create_directories(C() / "tools");
  fs::copy_file(ARGREC, C() / "tools" / "argrec");
  fs::permissions(C() / "tools" / "argrec", fs::perms::owner_all);
  // The command passes the full path through "!\" and "!.!", so the directory and the name must
  // join into a single argument.
  WriteExt("txt:c:\\tools\\argrec !\\!.!\r\n");
  std::string drives = "C=" + C().string() + ";D=" + D().string();

  int index = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // Each name gets a directory of its own, T1 to T11, so the search for *.TXT can find only that
    // file.
    std::string dir = "T" + std::to_string(++index);
    fs::path hostDir = C() / ("t" + std::to_string(index));
    WriteFile(hostDir / name, "data");
    StartPc();
    dos::SearchRec rec;
    ASSERT_EQ(dos::FindFirst("C:\\" + dir + "\\*.TXT", 0, rec), dos::kOk);
    // The cursor needs the name as the DOS side lists it, which may differ from the host name, so
    // it is looked up rather than written out.
    std::string dosName = rec.name;
    dos::FindClose(rec);
    Prepare("C:\\" + dir + "\\", dosName);
    Enter();
    ASSERT_EQ(RunPass(false), 0);
    ASSERT_EQ(Request(), "C:\\KRIL\\TEMP.BAT");

    std::string out = RunCommand("C:\\KRIL\\TEMP.BAT", hostDir, drives);
    std::string arguments;
    // Collects every output line that starts with "[", its line end included. The search resumes
    // at the newline that closes the line just taken, so adjacent lines are all found. A name
    // split into two arguments would give two lines and fail the comparison.
    for (size_t at = out.find("\n["); at != std::string::npos; at = out.find("\n[", at + 1))
      arguments += out.substr(at + 1, out.find('\n', at + 1) - at);
    // The expected argument is the host path with the original name, so the DOS path must also
    // have been turned back into the real file.
    EXPECT_EQ(arguments, "[" + (hostDir / name).string() + "]\n") << TempBat() << out;
  }
  // The test is for names that begin with "pwned", because the fixture files themselves contain
  // the word further in.
  for (const auto& entry : fs::recursive_directory_iterator(C()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("pwned")) << entry.path();
  // The batch line of the last name, byte for byte: the "%" doubled.
  EXPECT_EQ(TempBat(), "@ECHO OFF\r\nC:\\TOOLS\\ARGREC C:\\T11\\X%%1.TXT\r\n");
}

// Runs the shipped associations from Enter to the listing: tar packs a file, the pass writes the
// batch file, and the interpreter's output must name the packed member.
TEST_F(AssociationTest, ShippedAssociationsListArchives) {
  if (!fs::exists("/usr/bin/tar") || !fs::exists("/usr/bin/less")) GTEST_SKIP() << "no tar or less";
  // The shipped KRIL.EXT; its batch files are found in the interpreter's home folder.
  fs::copy_file(fs::path(KRIL_SOURCE_DIR) / "data" / "src" / "kril.ext", Home("kril.ext"));
  WriteFile(Work() / "member-one.txt", "1");
  struct Case {
    const char* archive;
    const char* flags;
  };
  // H: holds the home folder, as the drive table of a real run holds it.
  std::string drives = "C=" + C().string() + ";D=" + D().string() + ";H=" + KRIL_HOME_DIR;
  // One archive has a blank in its name, and the two differ in extension, so each needs its own
  // line in KRIL.EXT.
  for (const Case& test : {Case{"my pack.tar", "-cf"}, Case{"pack.tgz", "-czf"}}) {
    SCOPED_TRACE(test.archive);
    std::string make = "cd '" + Work().string() + "' && tar " + test.flags + " '" + test.archive +
                       "' member-one.txt";
    ASSERT_EQ(std::system(make.c_str()), 0);
    StartPc();
    dos::SearchRec rec;
    // The second search runs only if the first finds nothing: "*.T?Z" takes the TGZ, "*.TAR" the
    // other. Either way rec holds the match.
    ASSERT_EQ(dos::FindFirst("C:\\WORK\\*.T?Z", 0, rec) == dos::kOk ||
                  dos::FindFirst("C:\\WORK\\*.TAR", 0, rec) == dos::kOk,
              true);
    std::string dosName = rec.name;
    dos::FindClose(rec);
    Prepare("C:\\WORK\\", dosName);
    Enter();
    ASSERT_EQ(RunPass(false), 0);
    std::string out = RunCommand("C:\\KRIL\\TEMP.BAT", Work(), drives);
    EXPECT_NE(out.find("member-one.txt"), std::string::npos) << TempBat() << out;
    // Removed so that the next round's search meets only its own archive.
    fs::remove(Work() / test.archive);
  }
}

}  // namespace
}  // namespace usermenutest
