// Panels filled with listings built in the test, for the rules that do not need a disk.
#pragma once

#include <string>
#include <vector>

#include "panels/panel.h"
#include "platform/dos/dos.h"
#include "tests/console/headless_fixture.h"

using namespace krilmain;

struct TestEntry {
  std::string name;
  uint8_t attr = 0x20;
  int64_t size = 0;
  uint32_t time = 0;
  uint8_t selected = 0;
};

// A time of 0 is replaced by 2 January 2020, 03:04:06, so no entry can be given a zero time
// through TestEntry.
inline PanelEntry MakeEntry(const TestEntry& item) {
  PanelEntry e;
  e.attr = item.attr;
  e.size = item.size;
  e.time = item.time ? item.time : dos::PackTime(2020, 1, 2, 3, 4, 6);
  e.selected = item.selected;
  SetEntryName(e, item.name);
  return e;
}

// The listing goes in as given, unsorted and undrawn, and the active panel is not changed. count
// is set along with the vector because Names() and the tests go by count, so the two must agree.
inline void FillPanel(int panel, const std::string& path, const std::vector<TestEntry>& listed) {
  Panel& p = Panels[panel];
  p.path = path;
  p.entries.clear();
  for (const TestEntry& s : listed) p.entries.push_back(MakeEntry(s));
  p.count = static_cast<int>(p.entries.size());
  p.top = 0;
  p.cursor = 0;
  p.freeBytes = 1234567;
}

// count files F0000.TXT, F0001.TXT ... in listing order.
inline void FillNumbered(int panel, int count) {
  std::vector<TestEntry> listed;
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%04d.TXT", i);
    // The index doubles as the size: F0007.TXT has 7 bytes.
    listed.push_back({name, 0x20, i});
  }
  FillPanel(panel, "C:\\LIST\\", listed);
}

inline std::vector<std::string> Names(int panel) {
  std::vector<std::string> names;
  for (int i = 0; i < Panels[panel].count; ++i)
    names.emplace_back(EntryName(Panels[panel].entries[i]));
  return names;
}
