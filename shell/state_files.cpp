/*
 * Moves the Config record between memory and its two files under HomeDir. Reads pass through
 * ReadInto, which loads a local record, sanitizes it and only then hands it over; writes pass
 * through WriteFrom, which replaces the file whole. Both set the error before touching the file
 * and clear ErrorCode only on success, so callers test that code, not a return value.
 */
#include "shell/state_files.h"

#include "panels/panel.h"
#include "platform/dos/dos.h"
#include "state/error.h"

namespace krilmain {

namespace {

void TakePanelDirectories(Config& record) {
  // Set cuts a path at 80 characters; StartUp can get a deeper one back through
  // ReadSelectionPaths.
  record.LeftDir.Set(Panels[0].path);
  record.RightDir.Set(Panels[1].path);
}

template <size_t Max>
void CutLength(LString<Max>& text) {
  // A length byte of 200 in an 80-character string becomes 80.
  if (text.length > Max) text.length = Max;
}

template <size_t Max>
void EndInBackslash(LString<Max>& dir) {
  size_t length = dir.Length();
  // An empty directory stays empty, and one filling all 80 characters has no room for the
  // backslash; C:\WORK grows from 7 characters to 8.
  if (length > 0 && length < Max && dir.text[length - 1] != '\\') {
    dir.text[length] = '\\';
    dir.length = static_cast<uint8_t>(length + 1);
  }
}

uint8_t Flag(uint8_t value) {
  return value != 0 ? 1 : 0;
}

void ReadInto(const std::string& name, Config& record) {
  ErrorCode = ReadError;
  ErrorName = name;
  Config read;
  // A failed or short read leaves the caller's record unchanged and the error set.
  if (ReadRecordFile(name, read) != dos::kOk) return;
  SanitizeConfig(read);
  record = read;
  ErrorCode = 0;
}

void WriteFrom(const std::string& name, const Config& record) {
  ErrorCode = WriteError;
  ErrorName = name;
  if (WriteFileReplacing(name, &record, sizeof record) != dos::kOk) return;
  ErrorCode = 0;
}

}  // namespace

std::string ConfigFileName() {
  return HomeDir + "KRIL.CFG";
}
std::string StateFileName() {
  return HomeDir + "KRIL.TMP";
}

void SanitizeConfig(Config& record) {
  for (auto* text : {&record.LeftDir, &record.RightDir, &record.AltF3Program,
                     &record.ShiftF3Program, &record.AltF4Program, &record.LeftCursorName,
                     &record.RightCursorName, &record.SelectMask, &record.SpareMask})
    CutLength(*text);
  for (auto& line : record.History) CutLength(line);
  EndInBackslash(record.LeftDir);
  EndInBackslash(record.RightDir);
  if (record.HistoryCount > kHistoryMax) record.HistoryCount = kHistoryMax;
  if (record.ActivePanel > 1) record.ActivePanel = 1;
  if (record.SortMode > kSortBySize) record.SortMode = kSortByExtension;
  record.PanelsHidden = Flag(record.PanelsHidden);
  record.ShowHidden = Flag(record.ShowHidden);
  record.LeftHanded = Flag(record.LeftHanded);
  // The explicit type makes Word16 convert to a number; 0 becomes column 1 and 200 becomes column
  // 80.
  record.MouseCol = std::clamp<uint16_t>(record.MouseCol, 1, 80);
  record.MouseRow = std::clamp<uint16_t>(record.MouseRow, 1, 50);
}

int ReadRecordFile(std::string_view path, Config& record) {
  dos::Handle handle;
  int error = dos::Open(path, dos::kRead, handle);
  if (error != dos::kOk) return error;
  size_t done = 0;
  error = dos::Read(handle, &record, sizeof record, done);
  int closeError = dos::Close(handle);
  // The handle is already closed here, and a read error takes precedence over a close error.
  if (error != dos::kOk) return error;
  if (done != sizeof record) return dos::kReadFault;
  return closeError;
}

void ReadConfigFile(Config& record) {
  ReadInto(ConfigFileName(), record);
}
void ReadStateFile(Config& record) {
  ReadInto(StateFileName(), record);
}

void WriteStateFile(Config& record) {
  TakePanelDirectories(record);
  WriteFrom(StateFileName(), record);
}

void WriteConfigFile(Config& record, bool saveDirs) {
  if (!saveDirs) {
    WriteFrom(ConfigFileName(), record);
    return;
  }
  TakePanelDirectories(record);
  // A saved setup never carries history; the running program keeps its own.
  uint8_t historyCount = record.HistoryCount;
  // The history strings still go into the file; only the zero count marks them as unused.
  record.HistoryCount = 0;
  WriteFrom(ConfigFileName(), record);
  record.HistoryCount = historyCount;
}

void CreateDefaultConfig() {
  Config& c = Cfg;
  c.LeftDir.Set("C:\\");
  c.RightDir.Set("D:\\");
  for (auto* text :
       {&c.AltF3Program, &c.ShiftF3Program, &c.AltF4Program, &c.LeftCursorName, &c.RightCursorName})
    text->Set("");
  c.SelectMask.Set("*.*");
  c.SpareMask.Set("*.*");
  c.HistoryCount = 0;
  c.ActivePanel = 0;
  c.SortMode = kSortByExtension;
  c.PanelsHidden = 0;
  c.ShowHidden = 0;
  c.LeftHanded = 0;
  WriteFrom(ConfigFileName(), c);
}

}  // namespace krilmain
