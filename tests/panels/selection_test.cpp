// Select and deselect by mask, compare directories, and the marks file KRIL.SEL from one
// pass to the next: exact bytes, marks back for an unchanged directory, malformed files.
#include <string>
#include <vector>

#include "tests/panels/panel_commands_fixture.h"

namespace panelcmds {
namespace {

using Names = std::set<std::string>;

// Marks are made with queued keys and read back with Marked() after the pass. StartPc() begins
// another pass but leaves the files on the drives, so a later block of a test works with the state
// and marks files of the pass before it.
class SelectionTest : public PanelCommandsTest {
 protected:
  // C:\WORK\ with the files of the mask examples and two directories; D:\ empty.
  void Work(const std::string& mask = "") {
    for (const char* name : {"readme.txt", "a.tx", "abc.doc", "axc", "ac.doc", "abcd.doc", "x1.bak",
                             "x2.bak", "y.bak", "longname.txt"})
      WriteFile(C() / "work" / name, "data");
    fs::create_directories(C() / "work" / "sub");
    // OLD.BAK fits both *.BAK and *.* but is a directory, so the expected sets leave it out.
    fs::create_directories(C() / "work" / "old.bak");
    std::vector<uint8_t> record = StateRecord("C:\\WORK\\", "D:\\");
    // The select and deselect dialogs open with the mask stored at offset 567 of the record.
    shelltest::PutString(record, 567, mask);
    WriteState(record);
  }
  // The dialog opens with the last mask: it is erased before the new one is typed.
  void Mask(Key command, const std::string& mask) {
    Press(command);
    // The field holds 12 characters, so 12 backspaces empty it whatever the last mask was; with a
    // shorter mask the extra ones do nothing.
    for (int k = 0; k < 12; ++k) Press(kBackspace);
    hl::Text(mask);
    Press(kEnter);
  }
};

TEST_F(SelectionTest, SelectAndDeselectByMask) {
  struct Case {
    const char* what;
    std::vector<std::pair<Key, std::string>> commands;
    Names marked;
  };
  const Case cases[] = {
      {"every file",
       {{kGreyPlus, "*.*"}},
       {"A.TX", "ABC.DOC", "ABCD.DOC", "AC.DOC", "AXC", "LONGNAME.TXT", "README.TXT", "X1.BAK",
        "X2.BAK", "Y.BAK"}},
      {"star alone: no extension", {{kGreyPlus, "*"}}, {"AXC"}},
      {"extension", {{kGreyPlus, "*.TXT"}}, {"LONGNAME.TXT", "README.TXT"}},
      {"question mark", {{kGreyPlus, "A?C.*"}}, {"ABC.DOC", "AXC"}},
      {"question marks need characters", {{kGreyPlus, "????????.???"}}, {"LONGNAME.TXT"}},
      {"after a star nothing counts", {{kGreyPlus, "AB*X.*"}}, {"ABC.DOC", "ABCD.DOC"}},
      {"typed lower case", {{kGreyPlus, "abc*.*"}}, {"ABC.DOC", "ABCD.DOC"}},
      {"select, then deselect", {{kGreyPlus, "*.BAK"}, {kGreyMinus, "X*.*"}}, {"Y.BAK"}},
      {"a mask of spaces cancels", {{kGreyPlus, "   "}}, {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    StartPc();
    Work();
    for (const auto& [key, mask] : test.commands) Mask(key, mask);
    EXPECT_EQ(RunPass(false), -1);
    EXPECT_EQ(Marked(0), test.marked);
  }
}

TEST_F(SelectionTest, TheMaskIsKeptForTheNextDialogAndEscKeepsIt) {
  Work();
  Mask(kGreyPlus, "abc*");
  Press(kGreyMinus);
  Press(kEsc);
  Press(kF10);
  EXPECT_EQ(RunPass(false), 0);
  std::string state = ReadFile(HomeHost() / "kril.tmp");
  // The string is stored as a length byte, 4, and its characters. The literal is split because the
  // hex escape would otherwise swallow the letters A, B and C.
  EXPECT_EQ(state.substr(567, 5), std::string("\x04") + "ABC*");

  // The next dialog opens with it; the field is black on cyan, 12 cells wide.
  StartPc();
  // Nothing follows this key, so the dialog is still open when the pass returns and its cells can
  // be read.
  Press(kGreyMinus);
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_EQ(hl::RowText(11, 36, 10), " Deselect ");
  EXPECT_EQ(hl::RowText(12, 32, 18), "Deselect the files");
  EXPECT_EQ(hl::RowText(13, 32, 12), "ABC*        ");
  EXPECT_EQ(hl::Attr(32, 13), 0x30);
  EXPECT_EQ(hl::Attr(43, 13), 0x30);
  EXPECT_EQ(hl::Attr(44, 13), 0x70);
}

TEST_F(SelectionTest, CompareMarksEveryFileWithoutAnIdenticalTwin) {
  // Each pair differs in one thing: date.txt in its time, size.txt in its length, the last file in
  // its name. same.txt and the directory named both have to stay unmarked.
  for (const char* dir : {"a", "b"}) {
    fs::path base = (dir[0] == 'a' ? C() : D()) / dir;
    Touch(base / "same.txt", "same");
    Touch(base / "date.txt", "date", dir[0] == 'a' ? 0 : 1);
    Touch(base / "size.txt", dir[0] == 'a' ? "s" : "ss");
    Touch(base / (std::string("only") + dir + ".txt"));
    fs::create_directories(base / "both");
  }
  State("C:\\A\\", "D:\\B\\");
  // The key inverts the marks, so all four files of the left panel start marked, and SAME.TXT
  // shows that comparing also clears marks.
  hl::Key('*', 0x37);  // marks set before are overwritten
  Press(kAltC);
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_EQ(Marked(0), (Names{"DATE.TXT", "ONLYA.TXT", "SIZE.TXT"}));
  EXPECT_EQ(Marked(1), (Names{"DATE.TXT", "ONLYB.TXT", "SIZE.TXT"}));

  // Identical copies: nothing is marked.
  StartPc();
  State("C:\\A\\", "C:\\A\\");
  hl::Key('*', 0x37);
  Press(kAltC);
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_EQ(Marked(0), Names{});
  EXPECT_EQ(Marked(1), Names{});

  // An empty panel (the root D:\ of an empty drive) leaves the marks alone.
  StartPc();
  fs::remove_all(D() / "b");
  State("C:\\A\\", "D:\\");
  hl::Key('*', 0x37);
  Press(kAltC);
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_EQ(Marked(0), (Names{"DATE.TXT", "ONLYA.TXT", "SAME.TXT", "SIZE.TXT"}));
}

TEST_F(SelectionTest, MarksComeBackAfterACommandThatLeavesTheDirectoriesAlone) {
  Work();
  fs::create_directories(C() / "right");
  WriteFile(C() / "right" / "r1.txt", "r");
  WriteFile(C() / "right" / "r2.txt", "r");
  std::vector<uint8_t> record = StateRecord("C:\\WORK\\", "C:\\RIGHT\\");
  // This replaces the record that Work() wrote, whose right panel was on D:\.
  WriteState(record);
  Mask(kGreyPlus, "*.BAK");
  Press(kTab);
  hl::Key('*', 0x37);
  hl::Text("ver");
  Press(kEnter);
  EXPECT_EQ(RunPass(false), 0);
  EXPECT_EQ(Request(), "ver");
  // The file holds the two panel paths, the left panel's marks, an empty line and the right
  // panel's marks, with CR LF after each line.
  EXPECT_EQ(ReadFile(HomeHost() / "kril.sel"),
            "C:\\WORK\\\r\nC:\\RIGHT\\\r\nX1.BAK\r\nX2.BAK\r\nY.BAK\r\n\r\nR1.TXT\r\nR2.TXT\r\n");

  // The next pass: both panels show their marks from the first drawing on.
  StartPc();
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_EQ(Marked(0), (Names{"X1.BAK", "X2.BAK", "Y.BAK"}));
  EXPECT_EQ(Marked(1), (Names{"R1.TXT", "R2.TXT"}));
  // The three files hold the four bytes of "data" each.
  EXPECT_NE(hl::RowText(22, 2, 38).find("12 Bytes selected in 3 files"), std::string::npos);

  // A file the command deleted is ignored; a panel whose directory went away (it falls
  // back to the current directory) starts unmarked.
  StartPc();
  fs::remove(C() / "work" / "x2.bak");
  fs::remove_all(C() / "right");
  EXPECT_EQ(RunPass(false), -1);
  EXPECT_EQ(Marked(0), (Names{"X1.BAK", "Y.BAK"}));
  // The right panel's path no longer agrees with the one in the marks file, so the names stored
  // for it are not applied.
  EXPECT_NE(Panels[1].path, "C:\\RIGHT\\");
  EXPECT_EQ(Marked(1), Names{});
}

TEST_F(SelectionTest, TheFirstPassWritesAFileWithoutMarks) {
  Work();
  // The first pass gets a configuration with the same two paths, so the paths in kril.sel fit and
  // Y.BAK would be marked if the file were taken over as on a later pass.
  fs::copy_file(HomeHost() / "kril.tmp", HomeHost() / "kril.cfg");
  WriteFile(HomeHost() / "kril.sel", "C:\\WORK\\\r\nD:\\\r\nY.BAK\r\n\r\n");
  EXPECT_EQ(RunPass(true), -1);
  EXPECT_EQ(Marked(0), Names{});
  EXPECT_EQ(ReadFile(HomeHost() / "kril.sel"), "C:\\WORK\\\r\nD:\\\r\n\r\n");
}

TEST_F(SelectionTest, MarksFileReading) {
  std::string names;
  // None of these names is in the listing. In the case below they stand before Y.BAK, which must
  // still be reached and marked.
  for (int k = 0; k < 5000; ++k) names += "N" + std::to_string(k) + ".TXT\n";
  std::string binary;
  // The block contains no line end, so it cannot supply even the two path lines.
  for (int k = 0; k < 3000; ++k) binary += static_cast<char>(k % 9 == 0 ? 0 : 'A' + k % 7);
  struct Case {
    const char* what;
    bool exists;
    std::string content;
    bool error;
    Names marked;
  };
  // A readable file needs two path lines and the empty line that closes the left panel's names;
  // without that line even AXC and Y.BAK stay unmarked. A path that does not fit, an unknown name
  // or a directory's name is passed over without an error. LONGNAME.TXTXYZ is cut to its first 12
  // characters, which is the name LONGNAME.TXT.
  const Case cases[] = {
      {"CR LF", true, "C:\\WORK\\\r\nD:\\\r\nAXC\r\nY.BAK\r\n\r\n", false, {"AXC", "Y.BAK"}},
      {"lone LF", true, "C:\\WORK\\\nD:\\\nAXC\nY.BAK\n\n", false, {"AXC", "Y.BAK"}},
      {"no line end at the end", true, "C:\\WORK\\\nD:\\\nAXC\n\nQ.TXT", false, {"AXC"}},
      {"a long line is cut to 12",
       true,
       "C:\\WORK\\\nD:\\\nLONGNAME.TXTXYZ\r\n\n",
       false,
       {"LONGNAME.TXT"}},
      {"another directory", true, "C:\\OTHER\\\nD:\\\nAXC\n\n", false, {}},
      {"a directory's name", true, "C:\\WORK\\\nD:\\\nSUB\nOLD.BAK\n\n", false, {}},
      {"more names than the panels hold",
       true,
       "C:\\WORK\\\nD:\\\n" + names + "Y.BAK\n\n" + names,
       false,
       {"Y.BAK"}},
      {"missing", false, "", true, {}},
      {"empty", true, "", true, {}},
      {"one path line", true, "C:\\WORK\\\r\n", true, {}},
      {"no empty line", true, "C:\\WORK\\\nD:\\\nAXC\nY.BAK\n", true, {}},
      {"binary", true, binary, true, {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    for (bool acknowledge : {false, true}) {
      // Each case runs twice: once leaving an error box open so that its text can be read, and
      // once with Enter queued to see what follows it.
      StartPc();
      Work();
      // Clears what an earlier round wrote, so that the "missing" case really finds no file.
      fs::remove(HomeHost() / "kril.sel");
      if (test.exists) WriteFile(HomeHost() / "kril.sel", test.content);
      // Enter is queued only where a box is expected; without one it would go to the panels.
      if (acknowledge && test.error) Press(kEnter);
      EXPECT_EQ(RunPass(false), -1);
      bool boxShown = hl::RowText(12).find("Can't read the") != std::string::npos;
      if (!acknowledge) {
        EXPECT_EQ(boxShown, test.error);
        if (test.error) {
          EXPECT_NE(hl::RowText(13).find("KRIL.SEL"), std::string::npos);
        }
        continue;
      }
      // Once acknowledged the pass goes on: the panels come up, no second box.
      EXPECT_FALSE(boxShown);
      EXPECT_EQ(hl::Char(1, 1), 201);
      EXPECT_EQ(Marked(0), test.marked);
      EXPECT_EQ(Marked(1), Names{});
    }
  }
}

TEST_F(SelectionTest, AFailedWriteKeepsTheOldMarksFile) {
  Work();
  std::string old = "C:\\WORK\\\r\nD:\\\r\nAXC\r\n\r\n";
  WriteFile(HomeHost() / "kril.sel", old);
  fs::create_directories(HomeHost() / "kril.se$");  // the temporary cannot be made
  Mask(kGreyPlus, "*.BAK");
  Press(kF10);
  EXPECT_EQ(RunPass(false), -1);  // the error box waits
  EXPECT_NE(hl::RowText(12).find("Can't write the"), std::string::npos);
  EXPECT_NE(hl::RowText(13).find("KRIL.SEL"), std::string::npos);

  StartPc();
  Mask(kGreyPlus, "*.BAK");
  Press(kF10);
  Press(kEnter);
  // Once the box is confirmed the program still exits with 0 and the request EXIT: a failed marks
  // file does not hold the user back.
  EXPECT_EQ(RunPass(false), 0);
  EXPECT_EQ(Request(), "EXIT");
  // The marks now include the .BAK files, so a completed write would have changed the content.
  EXPECT_EQ(ReadFile(HomeHost() / "kril.sel"), old);
}

}  // namespace
}  // namespace panelcmds
