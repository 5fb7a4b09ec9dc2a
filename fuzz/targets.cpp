#include "fuzz/targets.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "framework/text_buffer.h"
#include "framework/utf8_text.h"
#include "panels/panel.h"
#include "panels/selection.h"
#include "platform/command/interpreter/interpreter.h"
#include "platform/command/interpreter/parse.h"
#include "platform/dos/dos.h"
#include "platform/pc/headless.h"
#include "shell/state_files.h"
#include "state/config.h"
#include "state/error.h"
#include "tests/support/test_support.h"
#include "usermenu/associations.h"
#include "usermenu/text_file.h"
#include "usermenu/user_menu.h"
#include "viewer/text_window.h"

using namespace krilmain;

namespace kril::fuzz {
namespace {

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

// C: and D: on temporary directories for the life of the process, C:\ the home directory.
// A fresh PC resets the current drive, so every input sets it again.
void Prepare(bool freshPc = false) {
  static bool started = false;
  if (!started || freshPc) pc::headless::Start();
  if (!started) {
    static kril::test::DriveMap drives("CD");
    started = true;
  }
  dos::SetCurrentDrive(2);
  HomeDir = "C:\\";
  ClearError();
}

void WriteDosFile(const std::string& name, std::string_view bytes) {
  dos::Handle handle = dos::kNoHandle;
  Check(dos::Create(name, 0, handle) == dos::kOk, "cannot create the input file");
  size_t done = 0;
  Check(dos::Write(handle, bytes.data(), bytes.size(), done) == dos::kOk && done == bytes.size(),
        "cannot write the input file");
  Check(dos::Close(handle) == dos::kOk, "cannot close the input file");
}

std::string ReadDosFile(const std::string& name) {
  dos::Handle handle = dos::kNoHandle;
  if (dos::Open(name, dos::kRead, handle) != dos::kOk) return {};
  std::string text;
  char block[4096];
  for (size_t done = 0; dos::Read(handle, block, sizeof block, done) == dos::kOk && done > 0;)
    text.append(block, done);
  dos::Close(handle);
  return text;
}

std::string_view Bytes(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The lines of a text between LFs; the empty piece after a final LF is no line.
std::vector<std::string> SplitAtLf(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t lf = text.find('\n', start);
    lines.emplace_back(text.substr(start, lf == std::string_view::npos ? lf : lf - start));
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

// The lines of a user's text file: up to a Ctrl-Z, ended by CR LF, LF or CR (the last one
// by the end of the text), each cut to its first 255 bytes.
std::vector<std::string> TextLines(std::string_view bytes) {
  std::string_view text = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, std::min(end - start, kTextLineMax)));
    start = end + (text.substr(end).starts_with("\r\n") ? 2 : 1);
  }
  return lines;
}

// --- KRIL.CFG and KRIL.TMP ----------------------------------------------------------------

template <size_t Max>
void CheckText(const LString<Max>& text) {
  Check(text.length <= Max, "a string longer than its field");
  volatile char sink = 0;
  for (char c : text.View()) sink = sink ^ c;
}

template <size_t Max>
void CheckDirectory(const LString<Max>& dir) {
  size_t length = dir.Length();
  Check(length == 0 || length == Max || dir.text[length - 1] == '\\',
        "a directory without its final backslash");
}

void CheckSane(const Config& c) {
  for (const auto* text :
       {&c.LeftDir, &c.RightDir, &c.AltF3Program, &c.ShiftF3Program, &c.AltF4Program,
        &c.LeftCursorName, &c.RightCursorName, &c.SelectMask, &c.SpareMask})
    CheckText(*text);
  for (const auto& line : c.History) CheckText(line);
  CheckDirectory(c.LeftDir);
  CheckDirectory(c.RightDir);
  Check(c.HistoryCount <= kHistoryMax, "HistoryCount over 16");
  Check(c.ActivePanel <= 1, "ActivePanel not 0 or 1");
  Check(c.SortMode <= kSortBySize, "SortMode over 3");
  Check(c.PanelsHidden <= 1 && c.ShowHidden <= 1 && c.LeftHanded <= 1, "a flag not 0 or 1");
  Check(c.MouseCol >= 1 && c.MouseCol <= 80 && c.MouseRow >= 1 && c.MouseRow <= 50,
        "the mouse off an 80 x 50 screen");
}

// --- The panels of the marks file ---------------------------------------------------------

void FixedPanels() {
  static const char* const kNames[] = {"..",  "A.TXT", "B.TXT",       "README",
                                       "SUB", "X.Y",   "LONGNAME.EXT"};
  for (int side = 0; side < 2; ++side) {
    Panel& p = Panels[side];
    p.path = side == 0 ? "C:\\" : "D:\\";
    p.entries.assign(std::size(kNames), PanelEntry{});
    p.count = static_cast<int>(std::size(kNames));
    for (int k = 0; k < p.count; ++k) {
      SetEntryName(p.entries[k], kNames[k]);
      if (k == 0 || std::string_view(kNames[k]) == "SUB") p.entries[k].attr = dos::kDirectory;
    }
  }
  Cfg.ActivePanel = 0;
}

std::vector<uint8_t> Marks() {
  std::vector<uint8_t> marks;
  for (const Panel& p : Panels)
    for (int k = 0; k < p.count; ++k) marks.push_back(p.entries[k].selected);
  return marks;
}

}  // namespace

void StateFiles(const uint8_t* data, size_t size) {
  Prepare();
  Config record;
  std::memset(&record, 0xFF, sizeof record);
  if (size > 0) std::memcpy(&record, data, std::min(size, sizeof record));
  SanitizeConfig(record);
  CheckSane(record);
  Config again = record;
  SanitizeConfig(again);
  Check(std::memcmp(&again, &record, sizeof record) == 0, "sanitizing a sane record changed it");

  std::string_view bytes = Bytes(data, size);
  WriteDosFile(StateFileName(), bytes);
  WriteDosFile(ConfigFileName(), bytes);
  for (auto read : {ReadStateFile, ReadConfigFile}) {
    Config loaded, before;
    std::memset(&loaded, 0x5A, sizeof loaded);
    before = loaded;
    read(loaded);
    if (size < kConfigSize) {
      Check(ErrorCode == ReadError, "a short state file read without an error");
      Check(std::memcmp(&loaded, &before, sizeof loaded) == 0,
            "a short state file changed the record");
    } else {
      Check(ErrorCode == 0, "a whole state file read with an error");
      Check(std::memcmp(&loaded, &record, sizeof loaded) == 0,
            "the record read is not the sanitized one");
    }
    ClearError();
  }
}

void SelectionFile(const uint8_t* data, size_t size) {
  Prepare();
  FixedPanels();
  // The first byte is no part of the file: odd, it puts the panels' own paths in front, so
  // the names that follow are looked up.
  std::string text = size > 0 && (data[0] & 1) ? "C:\\\r\nD:\\\r\n" : "";
  if (size > 0) text.append(Bytes(data + 1, size - 1));
  WriteDosFile(SelectionFileName(), text);
  ReadSelectionFile();
  bool read = ErrorCode == 0;

  // Both paths, the left names, an empty line, the right names; each line without one CR
  // before its LF, a path cut to 255 bytes and a name to 12. A side's marks come back when
  // its path is the panel's, and a file is marked when a line of its side names it.
  std::vector<std::string> lines;
  if (!text.empty()) lines = SplitAtLf(text);
  for (size_t k = 0; k < lines.size(); ++k) {
    std::string& line = lines[k];
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line.resize(std::min<size_t>(line.size(), k < 2 ? 255 : kEntryNameMax));
  }
  auto gap = lines.size() < 2 ? lines.end() : std::find(lines.begin() + 2, lines.end(), "");
  Check(read == (gap != lines.end()), "a marks file read or refused against its form");
  for (int side = 0; side < 2; ++side) {
    const Panel& p = Panels[side];
    bool apply = read && lines[side] == p.path;
    auto from = side == 0 ? lines.begin() + std::min<size_t>(2, lines.size()) : gap;
    auto to = side == 0 ? gap : lines.end();
    for (int k = 0; k < p.count; ++k) {
      const PanelEntry& entry = p.entries[k];
      bool named = apply && !IsDirectory(entry) && std::find(from, to, EntryName(entry)) != to;
      Check(entry.selected == named, "a mark that the file does not give");
    }
  }
  if (!read) return;
  // What is written back reads back as the same marks.
  std::vector<uint8_t> marks = Marks();
  std::string written = SelectionFileText();
  FixedPanels();
  WriteDosFile(SelectionFileName(), written);
  ReadSelectionFile();
  Check(ErrorCode == 0, "a written marks file does not read back");
  Check(Marks() == marks, "the marks written do not read back");
}

void UserMenuFile(const uint8_t* data, size_t size) {
  Prepare(true);
  static uint8_t scratch[kScreenBufferSize];
  ScratchScreen = scratch;
  InitConsole();
  // The active panel on D:, where there is no menu: the one of the home directory is read.
  FixedPanels();
  Panels[0].path = "D:\\";
  std::string_view bytes = Bytes(data, size);
  WriteDosFile(HomeDir + "KRIL.MNU", bytes);
  dos::Erase(TempBatchName());

  LoadUserMenu();
  Check(ErrorCode == 0, "a readable menu file reported an error");
  Check(MenuCount >= 0 && MenuCount <= kMenuTitlesMax, "more titles than the menu holds");
  for (int i = 0; i < MenuCount; ++i) {
    const std::string& title = MenuTitles[i];
    Check(!title.empty() && title[0] != ' ', "a title that is no title line");
    Check(title.size() <= kTextLineMax, "a title longer than a line");
    Check(title.find_first_of("\r\n\x1a") == std::string::npos, "a line end inside a title");
  }
  std::vector<std::string> titles;
  for (const std::string& line : TextLines(bytes))
    if (titles.size() < kMenuTitlesMax && !line.empty() && line[0] != ' ') titles.push_back(line);
  Check(std::vector<std::string>(MenuTitles, MenuTitles + MenuCount) == titles,
        "the titles are not the file's title lines");
  if (MenuCount == 0) return;

  int downs = size > 0 ? data[size - 1] % MenuCount : 0;
  for (int i = 0; i < downs; ++i) pc::headless::Key(0, 0x50);
  pc::headless::Key(0x0D, 0x1C);
  UserMenuResult result = kMenuCancelled;
  try {
    result = RunUserMenu();
  } catch (const pc::headless::ScriptEnded&) {
    Check(false, "the menu wanted more keys after Enter");
  }
  Check(result == kMenuChosen, "Enter did not choose the entry");
  Check(ErrorCode == 0, "writing the menu's batch file failed");
  // "@ECHO OFF", then lines of the entry's block: each empty or starting with a blank,
  // each ended by CR LF and holding neither a CR nor an LF.
  std::string batch = ReadDosFile(TempBatchName());
  Check(batch.starts_with("@ECHO OFF\r\n"), "TEMP.BAT does not start with @ECHO OFF");
  size_t start = 0;
  while (start < batch.size()) {
    size_t end = batch.find("\r\n", start);
    Check(end != std::string::npos, "a batch line without CR LF");
    std::string_view line = std::string_view(batch).substr(start, end - start);
    Check(line.find_first_of("\r\n") == std::string_view::npos, "a line end inside a batch line");
    Check(start == 0 || line.empty() || line[0] == ' ', "a title copied into the batch file");
    start = end + 2;
  }
}

void AssociationFile(const uint8_t* data, size_t size) {
  Prepare();
  FixedPanels();
  std::string_view bytes = Bytes(data, size);
  WriteDosFile(HomeDir + "KRIL.EXT", bytes);
  for (std::string_view extension : {"TXT", "BAT", "C", ""}) {
    std::string command = FindAssociation(extension);
    Check(ErrorCode == 0, "a readable KRIL.EXT reported an error");
    Check(command.size() <= kTextLineMax, "a command longer than a line");
    Check(command.find_first_of("\r\n\x1a") == std::string::npos, "a line end inside a command");
    std::string prefix = std::string(extension) + ":", expected;
    for (const std::string& line : TextLines(bytes)) {
      std::string upper = UpperCase(line);
      if (upper.starts_with(prefix)) {
        expected = upper.substr(prefix.size());
        break;
      }
    }
    Check(command == expected, "the command is not the first line of the extension");
    std::string expanded = ExpandMacrosFor(command, "MY%FILE.TXT", "C:\\A%B\\");
    Check(expanded.size() <= kExpandedMax, "an expanded command over its limit");
  }
  // The bytes as a command, with a name and a directory taken from them too.
  std::string_view name = bytes.substr(0, std::min<size_t>(bytes.size(), kEntryNameMax));
  std::string expanded = ExpandMacrosFor(bytes, name, bytes.substr(name.size()));
  Check(expanded.size() <= kExpandedMax, "an expanded command over its limit");
  if (bytes.find('!') == std::string_view::npos)
    Check(expanded == bytes.substr(0, kExpandedMax), "a command without macros changed");
}

void ViewerLines(const uint8_t* data, size_t size) {
  Prepare();
  std::string_view bytes = Bytes(data, size);
  std::string text(bytes);
  if (size > 0 && (data[0] & 1))
    while (text.size() < 2 * viewer::kWindowSize + 100) text.append(bytes);
  const std::string name = "C:\\VIEW.TXT";
  WriteDosFile(name, text);

  // A line is the text up to an LF without the CRs before it, cut to its first 255 bytes.
  std::vector<std::string> expected = SplitAtLf(text);
  for (std::string& line : expected) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > static_cast<size_t>(viewer::kLineMax)) line.resize(viewer::kLineMax);
  }

  dos::Handle handle = dos::kNoHandle;
  Check(dos::Open(name, dos::kRead, handle) == dos::kOk, "cannot open the viewer's file");
  viewer::AttachText(handle);
  std::vector<std::string> lines;
  std::vector<uint64_t> starts;
  for (bool last = false; !last;) {
    Check(lines.size() <= text.size(), "reading forward does not end");
    starts.push_back(viewer::ReadPos);
    viewer::Line line;
    last = viewer::ReadLineForward(line);
    Check(line.length >= 0 && line.length <= viewer::kLineMax && line.text[line.length] == 0,
          "a line out of its buffer");
    lines.emplace_back(reinterpret_cast<const char*>(line.text), line.length);
  }
  Check(viewer::ReadPos == text.size(), "reading forward stopped before the end");
  Check(lines == expected, "the lines read forward are not the file's lines");
  // Reading backward from the end gives the same lines at the same offsets.
  for (size_t k = lines.size(); k-- > 0;) {
    viewer::Line line;
    bool first = viewer::ReadLineBackward(line);
    Check(std::string(reinterpret_cast<const char*>(line.text), line.length) == lines[k],
          "a line read backward differs from the one read forward");
    Check(viewer::ReadPos == starts[k], "a line read backward starts elsewhere");
    Check(first == (k == 0), "the first line is not known as the first");
  }
  dos::Close(handle);
}

void BatchFile(const uint8_t* data, size_t size) {
  Prepare();
  std::string_view bytes = Bytes(data, size);
  const std::string name = "C:\\FUZZ.BAT";
  WriteDosFile(name, bytes);
  // With EXIT already given, the batch file is read but none of its lines runs.
  command::ResetState();
  command::State& st = command::Interp();
  st.exit = true;
  command::StartBatch(name, {name, "ONE", "%TWO%"}, false);
  Check(st.batch.size() == 1, "a readable batch file was not taken");
  const command::BatchFrame& frame = st.batch[0];

  // The text up to a Ctrl-Z, split at LFs, each line without one CR before its LF.
  std::string_view text = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> expected;
  if (!text.empty()) expected = SplitAtLf(text);
  for (std::string& line : expected)
    if (!line.empty() && line.back() == '\r') line.pop_back();
  Check(frame.lines == expected, "the batch lines are not the file's lines");

  auto param = [&frame](int n) {
    size_t index = static_cast<size_t>(n);
    return index < frame.params.size() ? frame.params[index] : std::string();
  };
  auto env = [](const std::string& variable) { return variable == "PATH" ? "C:\\" : ""; };
  std::string label;
  for (const std::string& line : frame.lines) {
    std::string expanded = command::ExpandBatchLine(line, param, env);
    Check(expanded.find('\n') == std::string::npos, "an LF inside an expanded line");
    size_t i = line.find_first_not_of(" \t");
    if (label.empty() && i != std::string::npos && line[i] == ':') {
      size_t end = line.find_first_of(" \t", i + 1);
      label = line.substr(i + 1, end == std::string::npos ? end : end - i - 1);
    }
  }
  // GOTO drops one colon of its word, so "::NAME" is no label it can reach.
  if (!label.empty() && label[0] != ':') {
    command::Goto(label);
    Check(st.batch.size() == 1, "GOTO did not find a label of the file");
    const command::BatchFrame& after = st.batch[0];
    Check(after.next >= 1 && after.next <= after.lines.size(), "GOTO went off the file");
    const std::string& target = after.lines[after.next - 1];
    size_t i = target.find_first_not_of(" \t");
    Check(i != std::string::npos && target[i] == ':', "GOTO went to a line that is no label");
  }
  command::ResetState();
}

void EditorText(const uint8_t* data, size_t size) {
  std::string_view bytes = Bytes(data, size);
  bool utf8 = fw::utf8::IsValid(bytes);
  Check(fw::utf8::ToCp437(fw::utf8::FromCp437(bytes)) == bytes,
        "code page 437 text does not come back from UTF-8");
  // The text with its gap somewhere inside (even inside a character), in the encoding a
  // load decides and in the other.
  for (bool asUtf8 : {utf8, !utf8}) {
    fw::TextBuffer b;
    b.Assign(std::string(bytes));
    size_t gap = size > 0 ? data[0] % (size + 1) : 0;
    b.Insert(gap, "x");
    b.Erase(gap, 1);
    b.utf8 = asUtf8;
    Check(b.Text(0, b.Length()) == bytes, "the gap changed the text");
    size_t steps = 0;
    for (size_t p = 0; p < b.Length(); ++steps) {
      size_t next = b.NextChar(p);
      Check(next > p && next <= p + 4, "a character step out of range");
      Check(b.PrevChar(next) == p, "a step back does not undo the step forward");
      if (!b.IsLineEnd(p)) Check(b.CharLength(p) == next - p, "a character's length differs");
      p = next;
    }
    Check(steps <= size, "more characters than bytes");
  }
}

}  // namespace kril::fuzz
