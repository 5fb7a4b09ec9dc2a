#include "viewer/viewer.h"

#include <algorithm>
#include <string>

#include "framework/utf8_text.h"
#include "platform/dos/dos.h"
#include "platform/pc/bios.h"
#include "platform/pc/pc.h"
#include "viewer/text_window.h"

namespace viewer {

namespace {

constexpr int kColumns = 80;
constexpr int kTitleRow = 0;
constexpr int kFirstTextRow = 1;
constexpr int kLastTextRow = 23;
constexpr int kStatusRow = 24;
constexpr int kPageLines = kLastTextRow - kFirstTextRow + 1;

constexpr uint8_t kPlainAttr = 0x07;
constexpr uint8_t kBarAttr = 0x30;
constexpr uint8_t kTextAttr = 0x1B;

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kScanUp = 0x48, kScanPgUp = 0x49, kScanDown = 0x50, kScanPgDn = 0x51;

dos::Handle g_handle = dos::kNoHandle;
bool AtTop = true;
bool AtBottom = false;
bool WholeFileShown = false;
// The file's encoding, decided from its first window: UTF-8, or bytes in code page 437.
bool Utf8 = false;
Line g_line;
// The lines of one page while it is drawn; the text on screen lives in video memory only.
Line Page[kPageLines];

void ClearScreen() {
  bios::ScrollUp(0, kPlainAttr, 0, 0, bios::Rows() - 1, kColumns - 1);
}

// A message through the BIOS at the cursor, so it cannot be redirected away from the user.
void Message(std::string_view text) {
  int row, column;
  bios::GetCursorPos(row, column);
  for (char ch : text.substr(0, kColumns)) {
    bios::WriteCharAttr(static_cast<uint8_t>(ch), kPlainAttr);
    bios::SetCursorPos(row, ++column);
  }
  bios::SetCursorPos(row + 1, 0);
  pc::NotifyChanged();
}

// Writes at most 80 bytes from column 0 straight into video memory; the rest of the row
// keeps what the clear or the scroll left.
void PutRow(int row, const uint8_t* text, size_t length, uint8_t attr) {
  uint8_t* cell = bios::VideoMemory() + row * kColumns * 2;
  for (size_t c = 0; c < std::min(length, static_cast<size_t>(kColumns)); ++c) {
    cell[2 * c] = text[c];
    cell[2 * c + 1] = attr;
  }
}

void PutRow(int row, std::string_view text, uint8_t attr) {
  PutRow(row, reinterpret_cast<const uint8_t*>(text.data()), text.size(), attr);
}

// A line of UTF-8 text: each character one cell, its code page 437 glyph or the mark of a
// character without one; a byte that begins no well-formed sequence shows as its glyph.
void PutUtf8Row(int row, const uint8_t* text, size_t length, uint8_t attr) {
  uint8_t* cell = bios::VideoMemory() + row * kColumns * 2;
  for (size_t c = 0, i = 0; c < static_cast<size_t>(kColumns) && i < length; ++c) {
    size_t n = fw::utf8::SequenceLength(text + i, length - i);
    cell[2 * c] = n < 2 ? text[i] : fw::utf8::CellOf(fw::utf8::Decode(text + i, n));
    cell[2 * c + 1] = attr;
    i += std::max<size_t>(n, 1);
  }
}

void PutLine(int row, const Line& line) {
  if (Utf8)
    PutUtf8Row(row, line.text, static_cast<size_t>(line.length), kTextAttr);
  else
    PutRow(row, line.text, static_cast<size_t>(line.length), kTextAttr);
}

// Well-formed UTF-8 in the first window (a character cut by the window's end aside) makes
// the file UTF-8 text. Only that window is judged: the viewer never reads a whole file.
bool LooksUtf8(const uint8_t* p, size_t n, bool full) {
  if (full) {
    size_t k = 0;  // continuation bytes at the end
    while (k < 3 && k < n && (p[n - 1 - k] & 0xC0) == 0x80) ++k;
    if (k < n) {
      uint8_t lead = p[n - 1 - k];
      size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      if (need > k + 1) n -= k + 1;
    }
  }
  return fw::utf8::IsValid(std::string_view(reinterpret_cast<const char*>(p), n));
}

void ClearRows(int top, int bottom, uint8_t attr) {
  bios::ScrollUp(0, attr, top, 0, bottom, kColumns - 1);
}

void CloseFile() {
  if (g_handle != dos::kNoHandle) dos::Close(g_handle);
  g_handle = dos::kNoHandle;
}

// Only a file will do. A device is refused like a name that cannot be opened: CON would
// wait for a line on standard input, which nobody can type while the viewer holds the
// keyboard.
bool OpenText(const std::string& name) {
  if (dos::Open(name, dos::kRead, g_handle) != dos::kOk) {
    g_handle = dos::kNoHandle;
    return false;
  }
  uint16_t info = 0;
  if (dos::GetDeviceInfo(g_handle, info) == dos::kOk && (info & 0x80)) {
    CloseFile();
    return false;
  }
  return true;
}

// The name is the whole tail after its leading blanks, embedded and trailing blanks
// included, with only a to z upper-cased (code page 437 letters above 7Fh stay as typed,
// as DOS leaves them). A long name is never cut: the cut text would name another file.
std::string NameFromTail(std::string_view tail) {
  size_t first = tail.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  std::string name(tail.substr(first));
  for (char& ch : name)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return name;
}

void DrawFrame(const std::string& name) {
  ClearRows(kTitleRow, kTitleRow, kBarAttr);
  PutRow(kTitleRow, name, kBarAttr);
  ClearRows(kStatusRow, kStatusRow, kBarAttr);
  PutRow(kStatusRow, kStatusText, kBarAttr);
  ClearRows(kFirstTextRow, kLastTextRow, kTextAttr);
  bios::SetCursorShape(0x20, 0);
}

void ShowFirstPage() {
  for (int row = kFirstTextRow; row <= kLastTextRow; ++row) {
    bool last = ReadLineForward(g_line);
    PutLine(row, g_line);
    if (last) {
      WholeFileShown = true;
      break;
    }
  }
}

void SkipForward(int lines) {
  for (int i = 0; i < lines; ++i) ReadLineForward(g_line);
}

void SkipBackward(int lines) {
  for (int i = 0; i < lines; ++i) ReadLineBackward(g_line);
}

void LineDown() {
  AtBottom = ReadLineForward(g_line);
  bios::ScrollUp(1, kTextAttr, kFirstTextRow, 0, kLastTextRow, kColumns - 1);
  PutLine(kLastTextRow, g_line);
  AtTop = false;
}

void PageDown() {
  int n = 0;
  while (n < kPageLines && !AtBottom) AtBottom = ReadLineForward(Page[n++]);
  bios::ScrollUp(n, kTextAttr, kFirstTextRow, 0, kLastTextRow, kColumns - 1);
  for (int i = 0; i < n; ++i) PutLine(kLastTextRow + 1 - n + i, Page[i]);
  AtTop = false;
}

// Stepping back rereads the page from its top line: ReadPos always stands after the
// bottom line, and no index remembers where the top line began.
void LineUp() {
  SkipBackward(kPageLines);
  AtTop = ReadLineBackward(g_line);
  bios::ScrollDown(1, kTextAttr, kFirstTextRow, 0, kLastTextRow, kColumns - 1);
  PutLine(kFirstTextRow, g_line);
  SkipForward(kPageLines);
  AtBottom = false;
}

void PageUp() {
  SkipBackward(kPageLines);
  int n = 0;
  while (n < kPageLines && !AtTop) AtTop = ReadLineBackward(Page[n++]);
  bios::ScrollDown(n, kTextAttr, kFirstTextRow, 0, kLastTextRow, kColumns - 1);
  for (int i = 0; i < n; ++i) PutLine(kFirstTextRow + n - 1 - i, Page[i]);
  SkipForward(kPageLines);
  AtBottom = false;
}

void Quit() {
  bios::SetCursorPos(0, 0);
  bios::SetCursorShape(6, 7);
  ClearScreen();
  CloseFile();
  pc::NotifyChanged();
}

}  // namespace

bool ViewerStart(std::string_view commandTail) {
  CloseFile();
  AtTop = true;
  AtBottom = false;
  WholeFileShown = false;

  ClearScreen();
  bios::SetCursorPos(0, 0);
  std::string name = NameFromTail(commandTail);
  if (name.empty()) {
    Message(kUsageMessage);
    return false;
  }
  if (!OpenText(name)) {
    Message(std::string(kOpenMessage) + name);
    return false;
  }
  AttachText(g_handle);
  if (LoadWindow(0) == 0) {
    Message(kEmptyMessage);
    CloseFile();
    return false;
  }
  Utf8 = LooksUtf8(TextWindow, WindowLength, WindowLength == kWindowSize);
  DrawFrame(name);
  ShowFirstPage();
  pc::NotifyChanged();
  return true;
}

bool ViewerKey(uint16_t key) {
  uint8_t ascii = key & 0xFF, scan = key >> 8;
  if (ascii == kEsc) {
    Quit();
    return false;
  }
  // Only keys without an ASCII code count: the keypad's 8 and 2 with NumLock on carry the
  // arrows' scan codes too, and are ignored like every other key.
  if (ascii != 0 && ascii != 0xE0) return true;
  bool down = !WholeFileShown && !AtBottom, up = !WholeFileShown && !AtTop;
  if (scan == kScanDown && down) LineDown();
  if (scan == kScanPgDn && down) PageDown();
  if (scan == kScanUp && up) LineUp();
  if (scan == kScanPgUp && up) PageUp();
  pc::NotifyChanged();
  return true;
}

void ViewerClose() {
  CloseFile();
}

int RunViewer(std::string_view commandTail) {
  if (!ViewerStart(commandTail)) return 1;
  // A run that ends without Esc (the headless PC's script running out) must not leave the
  // file open for the next run in the same process.
  try {
    for (;;) {
      while (!bios::KeyWaiting()) pc::Idle();
      if (!ViewerKey(bios::ReadKey())) return 0;
    }
  } catch (...) {
    ViewerClose();
    throw;
  }
}

}  // namespace viewer
