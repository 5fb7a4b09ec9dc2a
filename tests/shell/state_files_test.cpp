// KRIL.CFG and KRIL.TMP: the 2003-byte record byte for byte, the defensive reading of a
// damaged record, and writes that never leave a torn file.
#include "shell/state_files.h"

#include <gtest/gtest.h>

#include <random>

#include "state/config.h"
#include "state/error.h"
#include "tests/shell/shell_fixture.h"

using namespace krilmain;

namespace shelltest {
namespace {

// A record of known bytes laid out by offset, independent of the program's structure;
// the bytes after each string's length are deliberately not zero.
std::vector<uint8_t> KnownRecord() {
  std::vector<uint8_t> bytes(2003);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  PutString(bytes, 0, "C:\\WORK\\");
  PutString(bytes, 81, "D:\\");
  PutString(bytes, 162, "LESS");
  PutString(bytes, 243, "");
  PutString(bytes, 324, "VI");
  PutString(bytes, 405, "README.TXT");
  PutString(bytes, 486, "..");
  PutString(bytes, 567, "*.CPP");
  PutString(bytes, 648, "*.*");
  for (int k = 0; k < 16; ++k) PutString(bytes, 729 + 79 * k, "CMD" + std::to_string(k));
  PutString(bytes, 729 + 79 * 15, std::string(78, 'x'));
  bytes[1993] = 40, bytes[1994] = 0;  // MouseCol 40
  bytes[1995] = 12, bytes[1996] = 0;  // MouseRow 12
  bytes[1997] = 16;                   // HistoryCount
  bytes[1998] = 1;                    // ActivePanel
  bytes[1999] = 3;                    // SortMode
  bytes[2000] = 1;                    // PanelsHidden
  bytes[2001] = 1;                    // ShowHidden
  bytes[2002] = 0;                    // LeftHanded
  return bytes;
}

using StateFileTest = ShellTest;

TEST_F(StateFileTest, KnownBytesReadIntoTheFieldsAndWriteBackUnchanged) {
  std::vector<uint8_t> known = KnownRecord();
  WriteFile(HomeHost() / "kril.cfg", std::string(known.begin(), known.end()));
  HomeDir = kHome;
  Config record{};
  ReadConfigFile(record);
  ASSERT_EQ(ErrorCode, 0);
  EXPECT_EQ(record.LeftDir.Str(), "C:\\WORK\\");
  EXPECT_EQ(record.AltF3Program.Str(), "LESS");
  EXPECT_EQ(record.AltF4Program.Str(), "VI");
  EXPECT_EQ(record.LeftCursorName.Str(), "README.TXT");
  EXPECT_EQ(record.RightCursorName.Str(), "..");
  EXPECT_EQ(record.SelectMask.Str(), "*.CPP");
  EXPECT_EQ(record.History[0].Str(), "CMD0");
  EXPECT_EQ(record.History[15].Str(), std::string(78, 'x'));
  EXPECT_EQ(int{record.MouseCol}, 40);
  EXPECT_EQ(int{record.MouseRow}, 12);
  EXPECT_EQ(record.HistoryCount, 16);
  EXPECT_EQ(record.ActivePanel, 1);
  EXPECT_EQ(record.SortMode, 3);
  EXPECT_EQ(record.PanelsHidden, 1);
  EXPECT_EQ(record.ShowHidden, 1);

  fs::remove(HomeHost() / "kril.cfg");
  WriteConfigFile(record, false);
  ASSERT_EQ(ErrorCode, 0);
  std::string written = ReadFile(HomeHost() / "kril.cfg");
  EXPECT_EQ(written, std::string(known.begin(), known.end()));
}

TEST_F(StateFileTest, DamagedFieldsAreCutOrClamped) {
  struct Case {
    const char* what;
    size_t offset;
    uint8_t value;
    void (*check)(const Config&);
  };
  const Case cases[] = {
      {"path length above 80", 0, 200, [](const Config& c) { EXPECT_EQ(c.LeftDir.Length(), 80u); }},
      {"history length above 78", 729, 255,
       [](const Config& c) { EXPECT_EQ(c.History[0].Length(), 78u); }},
      {"HistoryCount above 16", 1997, 40, [](const Config& c) { EXPECT_EQ(c.HistoryCount, 16); }},
      {"ActivePanel above 1", 1998, 7, [](const Config& c) { EXPECT_EQ(c.ActivePanel, 1); }},
      {"SortMode outside 0..3", 1999, 4,
       [](const Config& c) { EXPECT_EQ(c.SortMode, kSortByExtension); }},
      {"SortMode 255", 1999, 255, [](const Config& c) { EXPECT_EQ(c.SortMode, 1); }},
      {"flag other than 0 or 1", 2001, 9, [](const Config& c) { EXPECT_EQ(c.ShowHidden, 1); }},
      {"mouse column 0", 1993, 0, [](const Config& c) { EXPECT_EQ(int{c.MouseCol}, 1); }},
  };
  HomeDir = kHome;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    std::vector<uint8_t> bytes = StateRecord("C:\\", "D:\\");
    bytes[test.offset] = test.value;
    if (test.offset == 1993) bytes[1994] = 0;
    WriteState(bytes);
    Config record{};
    ReadStateFile(record);
    ASSERT_EQ(ErrorCode, 0);
    test.check(record);
  }
}

TEST_F(StateFileTest, ShortOrMissingFileIsAReadErrorAndLeavesTheRecordAlone) {
  HomeDir = kHome;
  for (size_t size : {size_t(0), size_t(2002)}) {
    SCOPED_TRACE(size);
    WriteState(std::vector<uint8_t>(size, 1));
    Config record{};
    record.SortMode = 2;
    ReadStateFile(record);
    EXPECT_EQ(ErrorCode, ReadError);
    EXPECT_EQ(ErrorName, "C:\\KRIL\\KRIL.TMP");
    EXPECT_EQ(record.SortMode, 2);
  }
  fs::remove(HomeHost() / "kril.tmp");
  Config record{};
  ReadStateFile(record);
  EXPECT_EQ(ErrorCode, ReadError);
}

TEST_F(StateFileTest, LongerFileReadsItsFirstRecord) {
  HomeDir = kHome;
  std::vector<uint8_t> bytes = StateRecord("C:\\A\\", "D:\\");
  bytes.resize(3000, 'z');
  WriteState(bytes);
  Config record{};
  ReadStateFile(record);
  EXPECT_EQ(ErrorCode, 0);
  EXPECT_EQ(record.LeftDir.Str(), "C:\\A\\");
}

TEST_F(StateFileTest, FailedWriteKeepsTheOldFileWhole) {
  HomeDir = kHome;
  std::vector<uint8_t> old = StateRecord("C:\\OLD\\", "D:\\");
  WriteState(old);
  // The temporary file cannot be created where a directory of its name stands.
  fs::create_directory(HomeHost() / "kril.tm$");
  Config record{};
  record.LeftDir.Set("C:\\NEW\\");
  EXPECT_NE(WriteFileReplacing("C:\\KRIL\\KRIL.TMP", &record, sizeof record), 0);
  EXPECT_EQ(ReadFile(HomeHost() / "kril.tmp"), std::string(old.begin(), old.end()));
}

TEST_F(StateFileTest, SavedSetupCarriesNoHistoryButKeepsItInMemory) {
  HomeDir = kHome;
  Config record{};
  record.HistoryCount = 3;
  WriteConfigFile(record, true);
  ASSERT_EQ(ErrorCode, 0);
  std::string file = ReadFile(HomeHost() / "kril.cfg");
  ASSERT_EQ(file.size(), 2003u);
  EXPECT_EQ(file[1997], 0);
  EXPECT_EQ(record.HistoryCount, 3);
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

TEST_F(StateFileTest, WriteReplacesAnExistingFile) {
  HomeDir = kHome;
  WriteState(StateRecord("C:\\OLD\\", "D:\\"));
  Config record{};
  record.SortMode = 2;
  WriteStateFile(record);
  EXPECT_EQ(ErrorCode, 0) << ErrorName;
  std::string file = ReadFile(HomeHost() / "kril.tmp");
  ASSERT_EQ(file.size(), 2003u);
  EXPECT_EQ(file[1999], 2);
  EXPECT_FALSE(fs::exists(HomeHost() / "kril.tm$"));
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

// Random records (a fixed seed, so a failure repeats): every pass starts, draws and leaves,
// and the record it writes back is sane.
TEST_F(StateFileTest, RandomRecordsStartAndLeaveCleanly) {
  std::mt19937 rng(20261223);
  std::uniform_int_distribution<int> byte(0, 255), coin(0, 3);
  for (int i = 0; i < 60; ++i) {
    SCOPED_TRACE(i);
    StartPc();
    std::vector<uint8_t> record(2003);
    for (uint8_t& b : record) b = static_cast<uint8_t>(byte(rng));
    // Half the time the directories are real, so the rest of the record is used on them.
    if (coin(rng) < 2) {
      PutString(record, 0, "C:\\KRIL\\");
      PutString(record, 81, "D:\\");
    }
    WriteState(record);
    pc::headless::Key(0, 0x44);  // F10
    ASSERT_EQ(RunPass(false), 0);
    ASSERT_EQ(Request(), "EXIT");
    std::string written = ReadFile(HomeHost() / "kril.tmp");
    ASSERT_EQ(written.size(), 2003u);
    std::vector<uint8_t> out(written.begin(), written.end());
    for (size_t offset = 0; offset < 729; offset += 81) EXPECT_LE(out[offset], 80);
    for (int k = 0; k < 16; ++k) EXPECT_LE(out[729 + 79 * k], 78);
    EXPECT_LE(out[1997], 16);
    EXPECT_LE(out[1998], 1);
    EXPECT_LE(out[1999], 3);
  }
}

// A link planted at the name of a state file's temporary (or left there) is never written
// through: the pass's way out replaces it, the file it points to stays as it was, and the
// state files are plain files again.
TEST_F(StateFileTest, LinksAtTheTemporariesAreNeverWrittenThrough) {
  for (const char* temporary : {"kril.tm$", "kril.se$"}) {
    SCOPED_TRACE(temporary);
    StartPc();
    WriteState(StateRecord("C:\\", "D:\\"));
    WriteFile(D() / "victim.txt", "keep me");
    fs::remove(HomeHost() / temporary);
    fs::create_symlink(D() / "victim.txt", HomeHost() / temporary);
    pc::headless::Key(0, 0x44);  // F10
    EXPECT_EQ(RunPass(false), 0);
    EXPECT_EQ(ReadFile(D() / "victim.txt"), "keep me");
    EXPECT_FALSE(fs::is_symlink(HomeHost() / "kril.tmp"));
    EXPECT_FALSE(fs::is_symlink(HomeHost() / "kril.sel"));
    EXPECT_EQ(ReadFile(HomeHost() / "kril.tmp").size(), 2003u);
  }
}

}  // namespace
}  // namespace shelltest
