#include "fileops/print.h"

#include <cctype>
#include <string>
#include <vector>

#include "console/console.h"
#include "dialogs/dialog.h"
#include "dialogs/error_box.h"
#include "dialogs/modal_input.h"
#include "fileops/command_helpers.h"
#include "panels/panel.h"
#include "platform/dos/dos.h"
#include "state/config.h"
#include "state/error.h"

namespace krilmain {

int PrinterChannel = dos::kNoHandle;

namespace {

constexpr size_t kLineMax = 255;
constexpr unsigned char kCtrlZ = 0x1A;

// A text file read line by line. A line ends at CR (one LF right after it belongs to
// the line end), at a lone LF (files written on Linux) or at Ctrl-Z, which also ends the
// file; characters past the 255th of a line are dropped.
struct TextReader {
  dos::Handle handle = dos::kNoHandle;
  std::vector<unsigned char> buffer = std::vector<unsigned char>(32768);
  size_t pos = 0, length = 0;
  bool ended = false;  // physical end or Ctrl-Z
  int error = dos::kOk;

  // The next byte without taking it; -1 at the end of the file.
  int Peek() {
    if (ended) return -1;
    if (pos == length) {
      size_t got = 0;
      error = dos::Read(handle, buffer.data(), buffer.size(), got);
      pos = 0;
      length = error == dos::kOk ? got : 0;
      if (length == 0) {
        ended = true;
        return -1;
      }
    }
    if (buffer[pos] == kCtrlZ) {
      ended = true;
      return -1;
    }
    return buffer[pos];
  }

  bool AtEnd() { return Peek() < 0; }

  void ReadLine(std::string& line) {
    line.clear();
    for (int c = Peek(); c >= 0; c = Peek()) {
      ++pos;
      if (c == '\r') {
        if (Peek() == '\n') ++pos;
        return;
      }
      if (c == '\n') return;
      if (line.size() < kLineMax) line += static_cast<char>(c);
    }
  }
};

bool WriteAll(const std::string& text) {
  if (text.empty()) return true;
  size_t done = 0;
  return dos::Write(PrinterChannel, text.data(), text.size(), done) == dos::kOk &&
         done == text.size();
}

const DialogButton kPaperOutButtons[] = {{29, "[ Continue ]"}, {45, "[ Stop ]"}};

void DrawPaperOutButtons(bool proceed) {
  MouseHide();
  DrawButtonRow(13, kPaperOutButtons, proceed ? 0 : 1);
  SetColours(kLightGrey, kBlack);
  MouseShow();
}

}  // namespace

void OpenPrinterChannel() {
  // A second entry in the same process (the tests run the program many times) opens the
  // channel afresh instead of leaving the old handle open.
  if (PrinterChannel != dos::kNoHandle) dos::Close(PrinterChannel);
  PrinterChannel = dos::kNoHandle;
  dos::Handle handle = dos::kNoHandle;
  if (dos::Open("LPT1", dos::kWrite, handle) != dos::kOk) {
    PrinterChannel = dos::kNoHandle;
    return;
  }
  // Raw mode: DOS passes every byte to the printer unchanged.
  uint16_t info = 0;
  if (dos::GetDeviceInfo(handle, info) == dos::kOk)
    dos::SetDeviceInfo(handle, static_cast<uint16_t>((info & 0xFF) | 0x20));
  PrinterChannel = handle;
}

void SendFileToPrinter(std::string_view dir, std::string_view name, OpProgress& progress,
                       bool (*paperOut)()) {
  const std::string path = std::string(dir) + std::string(name);
  TextReader reader;
  if (dos::Open(path, dos::kRead, reader.handle) != dos::kOk) {
    SetError(ReadError, path);
    return;
  }
  std::string line;
  while (!reader.AtEnd()) {
    reader.ReadLine(line);
    if (reader.error != dos::kOk) {
      SetError(ReadError, path);
      break;
    }
    // The line and its end are sent again as a whole after the user chose Continue.
    while (!WriteAll(line) || !WriteAll("\r\n")) {
      if (!paperOut || !paperOut()) {
        dos::Close(reader.handle);
        return;
      }
    }
    progress.done += static_cast<int64_t>(line.size()) + 2;
    Step(progress);
  }
  if (reader.error != dos::kOk && ErrorCode == kNoError) SetError(ReadError, path);
  dos::Close(reader.handle);
}

bool PaperOutPrompt() {
  MouseHide();
  SetColours(kLightGrey, kBlack);
  WriteAt(27, 12, "Maybe printer out of paper.");
  MouseShow();
  bool proceed = true;
  DrawPaperOutButtons(proceed);
  for (;;) {
    ModalInput input = PollInput();
    int key = input.HasKey() ? std::toupper(input.key) : input.key;
    int clicked = ClickedButton(input, 13, kPaperOutButtons);
    if (clicked >= 0) key = clicked == 0 ? 'C' : 'S';
    if (key == 'C' || key == 'S') {
      proceed = key == 'C';
      break;
    }
    if (key == 13) break;
    if (key == 0) {
      if (input.scan == kScanRight) proceed = false;
      if (input.scan == kScanLeft) proceed = true;
      DrawPaperOutButtons(proceed);
    }
  }
  MouseHide();
  SetColours(kLightGrey, kBlack);
  WriteAt(27, 12, std::string(28, ' '));
  WriteAt(27, 13, std::string(28, ' '));
  MouseShow();
  WaitMouseRelease(true);
  return proceed;
}

void PrintFile() {
  PanelEntry* entry = CursorEntry();
  if (!entry) return;
  const std::string name(EntryName(*entry));
  const int64_t size = entry->size;
  HideCursor();
  SaveScreen(ScratchScreen);
  const DialogText lines[] = {{26, 11, "Print the file \"" + name + "\" ?"}};
  ConfirmLayout layout;
  layout.x = 22, layout.y = 9, layout.w = 39, layout.h = 6;
  layout.title = "Print";
  layout.lines = lines;
  layout.buttonRow = 12;
  layout.actionLabel = "[ Print ]";
  layout.actionColumn = 30;
  layout.cancelColumn = 44;
  bool confirmed = ConfirmDialog(layout);
  WaitMouseRelease(true);
  RestoreScreen(ScratchScreen);
  if (!confirmed) return;

  OpProgress progress{size, 0, ShowStep};
  ProgressBox("Printing...", 7);
  SendFileToPrinter(ActivePanelRef().path, name, progress, PaperOutPrompt);
  RestoreScreen(ScratchScreen);
  if (ErrorCode != kNoError) {
    ErrorBox();
    RestoreScreen(ScratchScreen);
  }
}

}  // namespace krilmain
