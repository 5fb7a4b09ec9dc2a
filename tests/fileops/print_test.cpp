// Printing on LPT1 through a spool file or a failing device: what the printer receives
// for each kind of text file, and the paper-out question.
#include <gtest/gtest.h>

#include <cstdlib>

#include "state/error.h"
#include "tests/fileops/command_fixture.h"

using namespace krilmain;

namespace fileopstest {
namespace {

class PrintTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    spool_ = Host("spool.prn");
    UsePrinter(spool_);
  }
  // The handle is reset as well as closed, so that the next test doesn't start with one that is no
  // longer open.
  void TearDown() override {
    if (PrinterChannel != dos::kNoHandle) dos::Close(PrinterChannel);
    PrinterChannel = dos::kNoHandle;
    unsetenv("KRIL_PRINTER");
    CommandTest::TearDown();
  }
  void UsePrinter(const std::string& target) {
    setenv("KRIL_PRINTER", target.c_str(), 1);
    OpenPrinterChannel();
  }
  std::string Printed() { return Read("spool.prn"); }
  std::string spool_;
};

TEST_F(PrintTest, WhatThePrinterReceives) {
  const std::string longLine(300, 'x');
  struct Case {
    const char* what;
    std::string file, printed;
  };
  // A line ends at CR LF, LF or a lone CR, so the CR case holds three lines: a, b and an empty
  // one. The tw before Ctrl-Z still gets a line end, and of 300 characters the last 45 are
  // dropped, not carried to a new line. A hex escape takes in every hex digit after it, so a
  // letter from a to f right after \x1A would change the byte.
  const Case cases[] = {
      {"CR LF lines", "one\r\ntwo\r\n", "one\r\ntwo\r\n"},
      {"LF-only lines print line for line", "one\ntwo\n", "one\r\ntwo\r\n"},
      {"no final line end", "one\r\ntwo", "one\r\ntwo\r\n"},
      {"Ctrl-Z ends the file", "one\r\ntw\x1Ao\r\nthree\r\n", "one\r\ntw\r\n"},
      {"a 300-character line keeps 255", longLine + "\r\nnext\r\n",
       std::string(255, 'x') + "\r\nnext\r\n"},
      {"empty file", "", ""},
      {"empty lines", "\r\n\n\r\n", "\r\n\r\n\r\n"},
      {"CR alone ends a line", "a\rb\r\r\n", "a\r\nb\r\n\r\n"},
      {"other control bytes pass", "\x1B(s3B\t\x0C\r\n", "\x1B(s3B\t\x0C\r\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearError();
    // The channel is opened again after the removal, because an open handle would go on writing to
    // the removed file.
    std::remove(spool_.c_str());
    UsePrinter(spool_);
    std::string name = "p" + std::to_string(++n) + ".txt";
    Write(name, c.file);
    OpProgress progress{static_cast<int64_t>(c.file.size()), 0, nullptr};
    SendFileToPrinter("C:\\", UpperCase(name), progress, nullptr);
    EXPECT_EQ(ErrorCode, kNoError);
    EXPECT_EQ(Printed(), c.printed);
  }
}

TEST_F(PrintTest, MissingFileIsAReadError) {
  OpProgress progress;
  SendFileToPrinter("C:\\", "NONE.TXT", progress, nullptr);
  EXPECT_EQ(ErrorCode, ReadError);
  EXPECT_EQ(ErrorName, "C:\\NONE.TXT");
}

TEST_F(PrintTest, FailingPrinterAsksAndRetriesTheSameLine) {
  UsePrinter("/dev/full");
  Write("two.txt", "one\ntwo\n");
  // The callback has no captures, so it counts in a static. The separate reset matters when the
  // test is repeated in one process, since a static is initialized only once.
  static int asked;
  asked = 0;
  OpProgress progress;
  // The answer is true for calls 1 and 2 and false for 3. Writes to /dev/full fail, so the first
  // line is never passed.
  SendFileToPrinter("C:\\", "TWO.TXT", progress, [] { return ++asked < 3; });
  EXPECT_EQ(asked, 3) << "Continue twice, then Stop";
  EXPECT_EQ(ErrorCode, kNoError) << "Stop is no error";
  EXPECT_EQ(progress.done, 0) << "nothing went out";
}

TEST_F(PrintTest, PrintCommandWithPaperOut) {
  Write("doc.txt", "line one\r\nline two\r\n");
  Show(0, "C:\\");
  Show(1, "C:\\");
  Cursor(0, "DOC.TXT");
  // Without a queued key Run comes back false with the dialog still on the screen, where the Row
  // checks read it.
  EXPECT_FALSE(Run(PrintFile));
  EXPECT_EQ(Row(11, 26, 24), "Print the file \"DOC.TXT\"");
  EXPECT_EQ(Row(12, 30, 9), "[ Print ]");
  EXPECT_EQ(Row(12, 44, 10), "[ Cancel ]");

  Keys({kEsc});
  EXPECT_TRUE(Run(PrintFile));
  EXPECT_EQ(Printed(), "") << "cancelled: nothing printed";

  Keys({kEnter});
  EXPECT_TRUE(Run(PrintFile));
  EXPECT_EQ(Printed(), "line one\r\nline two\r\n");

  // The one Enter answers the print dialog, so Run stops at the question that the failed write
  // brings up.
  UsePrinter("/dev/full");
  Keys({kEnter});
  EXPECT_FALSE(Run(PrintFile));
  EXPECT_EQ(Row(12, 27, 27), "Maybe printer out of paper.");
  EXPECT_EQ(Row(13, 29, 12), "[ Continue ]");
  // Attr takes the column first, Row the screen line first: this is the first cell of Continue.
  EXPECT_EQ(headless::Attr(29, 13), 0x30);
  EXPECT_EQ(Row(13, 45, 8), "[ Stop ]");
  EXPECT_EQ(Row(10, 34, 13), " Printing... ");

  Keys({kEnter});
  headless::Text("c");
  headless::Text("s");
  EXPECT_TRUE(Run(PrintFile)) << "Continue asks again, Stop ends without an error box";
  EXPECT_EQ(ErrorCode, kNoError);
  EXPECT_FALSE(ScreenHas("Error"));
}

}  // namespace
}  // namespace fileopstest
