// The history store: repeats of the newest entry are not stored again, a full store drops
// its oldest entry, and long commands are cut to 78 characters.
#include "panels/history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/config.h"

using namespace krilmain;

namespace {

// Lists the stored commands by index, which is oldest first: after sixteen additions c0 sits at
// index 0.
std::vector<std::string> History() {
  std::vector<std::string> lines;
  for (int k = 0; k < Cfg.HistoryCount; ++k) lines.push_back(Cfg.History[k].Str());
  return lines;
}

TEST(HistoryTest, AddToHistory) {
  struct Case {
    const char* what;
    std::vector<std::string> commands;
    std::vector<std::string> stored;
  };
  std::vector<std::string> seventeen, lastSixteen;
  for (int i = 0; i < 17; ++i) seventeen.push_back("cmd" + std::to_string(i));
  // Seventeen commands, cmd0 to cmd16, overfill the sixteen places, so cmd1 to cmd16 must remain.
  lastSixteen.assign(seventeen.begin() + 1, seventeen.end());
  // The second copy must be compared in its cut form: 90 characters would not match the stored 78,
  // and a second entry would appear.
  std::string longCommand(90, 'L');
  const Case cases[] = {
      {"repeat of the newest", {"dir", "dir"}, {"dir"}},
      {"repeat of an older one", {"A", "B", "A"}, {"A", "B", "A"}},
      {"case matters", {"dir", "DIR"}, {"dir", "DIR"}},
      {"seventeenth drops the oldest", seventeen, lastSixteen},
      {"cut to 78, then a repeat", {longCommand, longCommand}, {std::string(78, 'L')}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    Cfg = Config{};
    for (const std::string& command : test.commands) AddToHistory(command);
    EXPECT_EQ(History(), test.stored);
  }
}

// The repeat check has to come before room is made. Dropping the oldest entry first would lose c0
// although nothing new is stored.
TEST(HistoryTest, FullStoreDoesNotDropOnARepeat) {
  Cfg = Config{};
  for (int i = 0; i < 16; ++i) AddToHistory("c" + std::to_string(i));
  AddToHistory("c15");
  EXPECT_EQ(Cfg.HistoryCount, 16);
  EXPECT_EQ(Cfg.History[0].Str(), "c0");
}

}  // namespace
