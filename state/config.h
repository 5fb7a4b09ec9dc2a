// The file manager's settings and working state: one 2003-byte record, the whole content of
// KRIL.CFG (the saved setup) and of KRIL.TMP (the state carried from one pass to the next),
// plus the few program-wide values fixed at start-up.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace krilmain {

// A DOS length-prefixed string: one length byte, then room for Max characters. Bytes past
// the length are undefined in the file. Storing a longer text cuts it at Max, and a
// length byte above Max (a damaged file) reads as Max characters.
template <size_t Max>
struct LString {
  uint8_t length;
  char text[Max];

  size_t Length() const { return std::min<size_t>(length, Max); }
  std::string_view View() const { return std::string_view(text, Length()); }
  std::string Str() const { return std::string(View()); }
  bool Empty() const { return Length() == 0; }
  void Set(std::string_view value) {
    length = static_cast<uint8_t>(std::min(value.size(), Max));
    std::memcpy(text, value.data(), length);
  }
};

// A little-endian 16-bit number of the file, as two bytes: alignment 1, so a reference to
// a field of the packed record is always sound, and the byte order holds on any host.
struct Word16 {
  uint8_t bytes[2];

  operator uint16_t() const { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }
  Word16& operator=(uint16_t value) {
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
    return *this;
  }
};

#pragma pack(push, 1)
struct Config {
  LString<80> LeftDir;          // offset 0: left panel directory, ending in a backslash
  LString<80> RightDir;         // 81
  LString<80> AltF3Program;     // 162: external viewer command of Alt-F3
  LString<80> ShiftF3Program;   // 243
  LString<80> AltF4Program;     // 324: external editor command of Alt-F4
  LString<80> LeftCursorName;   // 405: entry under the left panel's cursor
  LString<80> RightCursorName;  // 486
  LString<80> SelectMask;       // 567: last mask of select and deselect
  LString<80> SpareMask;        // 648: carried in the file, read by nothing
  LString<78> History[16];      // 729: the command history, oldest first
  Word16 MouseCol;              // 1993: 1-based text column of the mouse
  Word16 MouseRow;              // 1995
  uint8_t HistoryCount;         // 1997: valid History entries, 0..16
  uint8_t ActivePanel;          // 1998: 0 left, 1 right
  uint8_t SortMode;             // 1999: 0 name, 1 extension, 2 date and time, 3 size
  uint8_t PanelsHidden;         // 2000: 1 = the user's screen shows instead of the panels
  uint8_t ShowHidden;           // 2001: 1 = hidden and system files are listed
  uint8_t LeftHanded;           // 2002: the "Lft-Hnd Mouse" option
};
#pragma pack(pop)

constexpr size_t kConfigSize = 2003;
constexpr int kHistoryMax = 16;
constexpr size_t kHistoryLineMax = 78;
static_assert(sizeof(Config) == kConfigSize, "KRIL.CFG and KRIL.TMP hold exactly 2003 bytes");
static_assert(offsetof(Config, History) == 729 && offsetof(Config, MouseCol) == 1993 &&
                  offsetof(Config, SortMode) == 1999,
              "field offsets of the state files");

enum SortModes : uint8_t {
  kSortByName = 0,
  kSortByExtension = 1,
  kSortByDate = 2,
  kSortBySize = 3
};

// The one record of the running file manager: the panels, the main loop and the dialogs
// read and change it in place; only the way out and the setup commands write it to disk.
extern Config Cfg;

// The home directory of the programs and their data files, ending in a backslash.
extern std::string HomeDir;

// The display switch of the command line.
extern bool SnowCheck;    // "C", "Z": no clock, no curtain wipe
extern bool GreyPalette;  // "M", "Z": file names in light grey
extern bool TickMarks;    // "H": marks shown as character 251

// Fixed buffers taken once at start-up: file copying, the screen saver and the marks file
// use WorkBuffer; UserScreen is the DOS screen under the panels, ScratchScreen a copy
// under dialogs (8000 bytes: one 80 x 50 screen of character and attribute cells).
constexpr size_t kWorkBufferSize = 32768;
constexpr size_t kScreenBufferSize = 8000;
extern uint8_t* WorkBuffer;
extern uint8_t* UserScreen;
extern uint8_t* ScratchScreen;

}  // namespace krilmain
