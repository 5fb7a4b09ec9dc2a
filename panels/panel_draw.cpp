#include "panels/panel_draw.h"

#include <cstdlib>

#include "console/console.h"
#include "platform/dos/dos.h"
#include "state/config.h"

namespace krilmain {

const char kKeyBar[] =
    "[Menu]=[Hist]=[View]=[Edit]=[Copy]=[R/M]=[MD]=[Del]=[Comp]=[Mem]=[LPT1]=[Quit]";

namespace {

constexpr char kNoFilesSelected[] = "          No files selected           ";
constexpr char kDirectoryMark[] = " \x10SUB-DIR\x11 ";
constexpr char kUpMark[] = "[-\x18-]";
constexpr char kDownMark[] = "[-\x19-]";
constexpr char kCutMark = '\xAF';  // the last cell of a host name that does not fit

void WriteAt(int column, int row, std::string_view text) {
  GotoXY(column, row);
  Write(text);
}

// The plain colours of a name cell.
void SetCellColours(const PanelEntry& entry) {
  if (TickMarks)
    SetColours(kBlue, kLightCyan);
  else if (entry.selected)
    SetColours(kBlue, kYellow);
  else
    SetColours(kBlue, GreyPalette ? kLightGrey : kLightCyan);
}

void SetCursorBarColours(const PanelEntry& entry) {
  // Asked for as light cyan; only its low three bits reach the attribute, giving cyan.
  if (entry.selected && !TickMarks)
    SetColours(kLightCyan, kYellow);
  else
    SetColours(kLightCyan, kBlack);
}

std::string DrawnCellText(const PanelEntry& entry) {
  std::string text = CellText(entry);
  if (TickMarks && entry.selected) text[8] = '\xFB';
  return text;
}

void DrawEntryCell(int panel, int cell, const PanelEntry& entry, bool bar) {
  if (bar)
    SetCursorBarColours(entry);
  else
    SetCellColours(entry);
  WriteAt(CellColumn(panel, cell), CellRow(cell), DrawnCellText(entry));
}

// A status text centred in the 38 columns of an information line: spaces at both ends
// while it is shorter than 37, one more at the end at 37.
std::string CentreStatus(std::string text) {
  while (text.size() < 37) text = " " + text + " ";
  if (text.size() == 37) text += ' ';
  return text;
}

std::string TwoDigits(int value, char lead) {
  std::string text;
  text += value < 10 ? lead : static_cast<char>('0' + value / 10 % 10);
  text += static_cast<char>('0' + value % 10);
  return text;
}

// The host name of an entry when it tells more than the DOS name (long, dotted, with
// blanks, non-ASCII, mixed with an alias), in code page 437; empty when it is the DOS name
// in another case, or when the DOS services know no long name for it.
std::string HostNameShown(const Panel& p, const PanelEntry& e) {
  if (IsParentEntry(e)) return {};
  dos::LongName name;
  if (dos::GetLongName(p.path + std::string(EntryName(e)), name) != dos::kOk) return {};
  std::string upper = name.text;
  for (char& ch : upper)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  if (upper == EntryName(e)) return {};
  return name.text;
}

// A name in exactly `width` cells: padded with blanks, or cut with the mark in its last cell.
std::string FitName(std::string name, size_t width) {
  if (name.size() > width) {
    name.resize(width - 1);
    name += kCutMark;
  }
  name.resize(width, ' ');
  return name;
}

std::string InfoLine(int panel) {
  Panel& p = Panels[panel];
  PanelEntry* e = CursorEntry(p);
  if (!e) return std::string(38, ' ');
  std::string size;
  if (IsDirectory(*e) && !IsParentEntry(*e)) {
    size = kDirectoryMark;
  } else {
    size = SizeText(IsParentEntry(*e) ? FileBytes(panel) : e->size, 11);
    // Plain numbers end flush with the column.
    if (!size.empty() && size.back() == ' ') {
      size.pop_back();
      size.insert(size.begin(), ' ');
    }
  }
  std::string line;
  std::string host = HostNameShown(p, *e);
  if (host.empty()) {
    line = InfoName(*e) + size;
  } else {
    // The host name takes the name's twelve cells and the blanks before the size but one.
    size_t blanks = size.find_first_not_of(' ');
    size_t extra = blanks == std::string::npos || blanks == 0 ? 0 : blanks - 1;
    line = FitName(host, kEntryNameMax + extra) + size.substr(extra);
  }
  int year, month, day, hour, minute, second;
  dos::UnpackTime(e->time, year, month, day, hour, minute, second);
  line += ' ';
  line += TwoDigits(day, ' ');
  line += '-';
  line += TwoDigits(month, '0');
  line += '-';
  line += TwoDigits(((year % 100) + 100) % 100, '0');
  line += ' ';
  line += TwoDigits(hour, ' ');
  line += ':';
  line += TwoDigits(minute, '0');
  return line;
}

void DrawPanelInfo(int panel) {
  Panel& p = Panels[panel];
  int a = PanelLeft(panel), h = ScreenRows;
  bool active = panel == ActivePanelIndex();

  SetColours(kBlue, kYellow);
  int selected = SelectedCount(panel);
  if (selected == 0) {
    WriteAt(a + 1, h - 3, kNoFilesSelected);
  } else {
    std::string text = SizeText(SelectedBytes(panel), 1) + "Bytes selected in " +
                       GroupedNumber(selected) + " file" + (selected > 1 ? "s" : "");
    WriteAt(a + 1, h - 3, CentreStatus(text));
  }

  SetColours(kBlue, kLightCyan);
  WriteAt(a + 1, h - 4, InfoLine(panel));

  if (active)
    SetColours(kLightCyan, kBlack);
  else
    SetColours(kBlue, kLightCyan);
  WriteAt(40 * panel + (40 - static_cast<int>(std::min<size_t>(p.path.size(), 21))) / 2, 1,
          PanelTitle(p.path));

  if (PanelEntry* e = CursorEntry(p)) DrawEntryCell(panel, p.cursor, *e, active);

  SetColours(kBlue, kLightGrey);
  std::string free = CentreStatus("Free : " + GroupedNumber(p.freeBytes) + " Bytes");
  if (free.size() < 38) free.append(38 - free.size(), ' ');
  WriteAt(a + 1, h - 2, free);
}

}  // namespace

int CellColumn(int panel, int cell) {
  return PanelLeft(panel) + 1 + 13 * (cell / PanelRows);
}

int CellRow(int cell) {
  return 2 + cell % PanelRows;
}

std::string PanelTitle(std::string_view path) {
  std::string p(path);
  if (p.size() > 21) p = p.substr(0, 9) + "..." + p.substr(p.size() - 9);
  return " " + p + " ";
}

void DrawFrame(int panel) {
  MouseHide();
  int a = PanelLeft(panel), h = ScreenRows;
  SetColours(kBlue, kLightCyan);
  std::string top = "\xC9" + std::string(38, '\xCD') + "\xBB";
  WriteAt(a, 1, top);
  WriteAt(a + 1, h - 5, std::string(38, '\xC4'));
  for (int row = 2; row <= h - 2; ++row) {
    WriteAt(a, row, "\xBA");
    WriteAt(a + 39, row, "\xBA");
  }
  WriteAt(a, h - 1, "\xC8" + std::string(38, '\xCD') + "\xBC");
  for (int row = 2; row <= PanelRows + 1; ++row) {
    WriteAt(a + 13, row, "\xB3");
    WriteAt(a + 26, row, "\xB3");
  }
  const Panel& p = Panels[panel];
  WriteAt(40 * panel + (40 - static_cast<int>(std::min<size_t>(p.path.size(), 21))) / 2, 1,
          PanelTitle(p.path));
  MouseShow();
}

void DrawPanelCells(int panel) {
  MouseHide();
  Panel& p = Panels[panel];
  int i = 0;
  for (; i < PanelPage && p.top + i < p.count; ++i)
    DrawEntryCell(panel, i, p.entries[p.top + i], false);
  SetColours(kBlue, kLightCyan);
  for (; i < PanelPage; ++i) WriteAt(CellColumn(panel, i), CellRow(i), std::string(12, ' '));
  MouseShow();
}

void DrawCells() {
  DrawPanelCells(ActivePanelIndex());
}

void RedrawCursorCell() {
  int panel = ActivePanelIndex();
  Panel& p = Panels[panel];
  PanelEntry* e = CursorEntry(p);
  if (!e) return;
  MouseHide();
  DrawEntryCell(panel, p.cursor, *e, false);
  MouseShow();
}

void DrawInfoLines() {
  MouseHide();
  DrawPanelInfo(0);
  DrawPanelInfo(1);
  if (MousePresent) {
    int h = ScreenRows;
    SetColours(kBlue, kGreen);
    WriteAt(6, h - 5, kUpMark);
    WriteAt(31, h - 5, kDownMark);
    WriteAt(46, h - 5, kUpMark);
    WriteAt(71, h - 5, kDownMark);
    // Each "=" skips a column, so the border's double line shows between the brackets.
    int column = 2;
    for (const char* c = kKeyBar; *c; ++c, ++column)
      if (*c != '=') WriteAt(column, h - 1, std::string_view(c, 1));
  }
  MouseShow();
}

void ClearTitles() {
  MouseHide();
  SetColours(kBlue, kLightCyan);
  WriteAt(2, 1, std::string(37, '\xCD'));
  WriteAt(42, 1, std::string(37, '\xCD'));
  MouseShow();
}

std::string InfoName(const PanelEntry& entry) {
  std::string_view name = EntryName(entry);
  std::string text;
  if (name == "..") {
    text = "..";
  } else {
    size_t dot = name.rfind('.');
    std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
    std::string_view ext =
        dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1, 3);
    text = std::string(stem);
    if (text.size() < 9) text.append(9 - text.size(), ' ');
    text += ext;
  }
  text.resize(12, ' ');
  // DOS returns names upper case; files show in lower case, directories in upper case.
  if (!IsDirectory(entry))
    for (char& ch : text)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return text;
}

std::string CellText(const PanelEntry& entry) {
  std::string text = InfoName(entry);
  if (entry.attr & dos::kHidden) text[8] = '\xB0';
  return text;
}

std::string GroupedNumber(int64_t value) {
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  std::string text;
  int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  if (value < 0) text.insert(text.begin(), '-');
  return text;
}

std::string SizeText(int64_t value, int width) {
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  // From 100,000,000 on the value shows in KBytes. Sizes DOS could not hold step on to
  // M, G and T, so that the text still fits the eleven places of the size column.
  static const char kUnits[] = " KMGT";
  int unit = 0;
  while (unit < 4 && magnitude >= (unit == 0 ? 100000000u : 10000000u)) {
    magnitude /= 1024;
    ++unit;
  }
  std::string text = GroupedNumber(static_cast<int64_t>(magnitude));
  if (value < 0) text.insert(text.begin(), '-');
  text += ' ';
  if (unit > 0) text += kUnits[unit];
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
  return text;
}

bool EntryAt(int column, int row, int& panel, std::string& name) {
  if (column < 1 || column > 80) return false;
  panel = column > 40 ? 1 : 0;
  if (panel == 1) column -= 40;
  if (column == 1 || column == 14 || column == 27 || column == 40) return false;
  if (row <= 1 || row > PanelRows + 1) return false;
  const Panel& p = Panels[panel];
  int cell = PanelRows * ((column - 1) / 13) + row - 2;
  int index = p.top + cell;
  if (index > p.count - 1) return false;
  name = EntryName(p.entries[index]);
  return true;
}

}  // namespace krilmain
