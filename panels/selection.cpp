#include "panels/selection.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "console/console.h"
#include "dialogs/dialog.h"
#include "panels/line_editor.h"
#include "panels/panel.h"
#include "panels/panel_draw.h"
#include "platform/dos/dos.h"
#include "state/config.h"
#include "state/error.h"
#include "state/whole_file.h"

namespace krilmain {

namespace {

constexpr int kMaskField = 12;
constexpr size_t kPathLineMax = 255;

// --- Select and deselect ----------------------------------------------------------------------

void MarkByMask(bool select) {
  std::string text(Cfg.SelectMask.View().substr(0, kMaskField));
  MouseHide();
  SaveScreen(ScratchScreen);
  DialogBox(28, 10, 26, 6, select ? "Select" : "Deselect", kLightGrey, kBlack);
  GotoXY(32, 12);
  Write(select ? "Select the files" : "Deselect the files");
  SetColours(kLightCyan, kBlack);
  GotoXY(32, 13);
  Write(text + std::string(kMaskField - text.size(), ' '));
  GotoXY(32, 13);
  MouseShow();
  EditLine(text, kMaskField);
  MouseHide();
  RestoreScreen(ScratchScreen);
  MouseShow();

  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.empty()) return;
  Cfg.SelectMask.Set(text);
  std::string mask = UpperCase(Cfg.SelectMask.View());
  Panel& p = ActivePanelRef();
  for (int k = 0; k < p.count; ++k) {
    PanelEntry& entry = p.entries[k];
    if (!IsDirectory(entry) && MaskMatches(mask, EntryName(entry))) entry.selected = select;
  }
  DrawCells();
  DrawInfoLines();
}

// --- The wildcard matcher ---------------------------------------------------------------------

// "?" takes the name's character where the name has one, "*" ends the comparison.
bool PartMatches(std::string m, std::string_view n) {
  size_t common = std::min(m.size(), n.size());
  for (size_t i = 0; i < common; ++i)
    if (m[i] == '?') m[i] = n[i];
  if (m == n) return true;
  size_t star = m.find('*');
  if (star == std::string::npos) return false;
  m.resize(star);
  if (m == n) return true;
  if (m.size() >= n.size()) return false;
  return n.substr(0, m.size()) == m;
}

void SplitAtDot(std::string& text, std::string& stem, std::string& ext) {
  if (text.find('.') == std::string::npos) text += '.';
  size_t dot = text.find('.');
  stem = text.substr(0, dot);
  ext = text.substr(dot);
}

// --- Compare ----------------------------------------------------------------------------------

// One entry of a panel as the comparison sees it: the same name, size and date make twins.
struct Twin {
  std::string_view name;
  int64_t size;
  uint32_t time;
  int index;

  auto Key() const { return std::tie(name, size, time); }
};

std::vector<Twin> TwinsOf(Panel& p) {
  std::vector<Twin> twins;
  twins.reserve(p.count);
  for (int k = 0; k < p.count; ++k)
    twins.push_back({EntryName(p.entries[k]), p.entries[k].size, p.entries[k].time, k});
  std::sort(twins.begin(), twins.end(),
            [](const Twin& a, const Twin& b) { return a.Key() < b.Key(); });
  return twins;
}

// --- KRIL.SEL ---------------------------------------------------------------------------------

// Lines of a text file read in blocks; CR LF and a lone LF both end a line, and a line
// longer than its limit keeps its first characters (the rest is skipped up to its end).
class LineReader {
 public:
  explicit LineReader(dos::Handle handle) : handle_(handle) {}

  // False at the end of the file or on a read error (error() then tells).
  bool Next(std::string& line, size_t limit) {
    line.clear();
    bool any = false;
    for (;;) {
      if (at_ == filled_) {
        size_t done = 0;
        error_ = dos::Read(handle_, block_, sizeof block_, done);
        if (error_ != dos::kOk || done == 0) {
          if (!line.empty() && line.back() == '\r') line.pop_back();
          return any && error_ == dos::kOk;
        }
        filled_ = done;
        at_ = 0;
      }
      char c = block_[at_++];
      any = true;
      if (c == '\n') {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
      }
      // One byte over the limit is kept so that a CR before the LF can still be dropped.
      if (line.size() <= limit) line += c;
      if (line.size() > limit && line.back() != '\r') line.resize(limit);
    }
  }
  int error() const { return error_; }

 private:
  dos::Handle handle_;
  char block_[4096];
  size_t filled_ = 0, at_ = 0;
  int error_ = dos::kOk;
};

// Name lookup in one panel: FindInPanel's first exact match, without a walk per name.
class PanelIndex {
 public:
  explicit PanelIndex(int panel) : panel_(Panels[panel]) {
    names_.reserve(panel_.count);
    for (int k = panel_.count - 1; k >= 0; --k) names_[EntryName(panel_.entries[k])] = k;
  }
  int Find(std::string_view name) const {
    auto found = names_.find(name);
    return found == names_.end() ? -1 : found->second;
  }

 private:
  Panel& panel_;
  std::unordered_map<std::string_view, int> names_;
};

// The marks of a panel as the file names them, held apart until the whole file was read.
struct PendingMarks {
  bool apply = false;
  std::vector<uint8_t> marks;
};

}  // namespace

void SelectByMask() {
  MarkByMask(true);
}

void DeselectByMask() {
  MarkByMask(false);
}

bool MaskMatches(std::string_view mask, std::string_view name) {
  std::string m(mask), n(name), maskStem, maskExt, nameStem, nameExt;
  SplitAtDot(n, nameStem, nameExt);
  SplitAtDot(m, maskStem, maskExt);
  if (maskExt != nameExt && !PartMatches(maskExt, nameExt)) return false;
  return PartMatches(maskStem, nameStem);
}

// Every file without an identical twin (same name, size, date and time) in the other panel
// is marked, in both panels. The twins are found by sorting both listings, so that two
// directories of 50,000 entries compare in milliseconds.
void CompareDirectories() {
  Panel& active = ActivePanelRef();
  Panel& other = InactivePanelRef();
  if (active.count == 0 || other.count == 0) return;
  for (Panel* p : {&active, &other})
    for (int k = 0; k < p->count; ++k)
      if (!IsDirectory(p->entries[k])) p->entries[k].selected = 1;

  std::vector<Twin> a = TwinsOf(active), b = TwinsOf(other);
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].Key() < b[j].Key()) {
      ++i;
    } else if (b[j].Key() < a[i].Key()) {
      ++j;
    } else {
      size_t iEnd = i, jEnd = j;
      while (iEnd < a.size() && a[iEnd].Key() == a[i].Key()) ++iEnd;
      while (jEnd < b.size() && b[jEnd].Key() == b[j].Key()) ++jEnd;
      for (; i < iEnd; ++i) active.entries[a[i].index].selected = 0;
      for (; j < jEnd; ++j) other.entries[b[j].index].selected = 0;
    }
  }
  DrawPanelCells(0);
  DrawPanelCells(1);
  DrawInfoLines();
}

std::string SelectionFileName() {
  return HomeDir + "KRIL.SEL";
}

std::string SelectionFileText() {
  std::string text;
  auto line = [&](std::string_view value) {
    text += value;
    text += "\r\n";
  };
  line(Panels[0].path);
  line(Panels[1].path);
  for (int panel = 0; panel < 2; ++panel) {
    if (panel == 1) line("");
    const Panel& p = Panels[panel];
    for (int k = 0; k < p.count; ++k)
      if (p.entries[k].selected) line(EntryName(p.entries[k]));
  }
  return text;
}

// Written whole through a temporary file, like the state files: a full disk or a crash
// leaves the old marks file, never a torn one.
void WriteSelectionFile() {
  std::string name = SelectionFileName();
  SetError(WriteError, name);
  std::string text = SelectionFileText();
  if (WriteFileReplacing(name, text.data(), text.size()) != dos::kOk) return;
  ClearError();
}

// A file without its two path lines or without the empty line between the panels' names
// is not a marks file: the read error stays set and no mark is restored.
void ReadSelectionFile() {
  std::string name = SelectionFileName();
  SetError(ReadError, name);
  dos::Handle handle;
  if (dos::Open(name, dos::kRead, handle) != dos::kOk) return;

  LineReader reader(handle);
  std::string leftPath, rightPath, line;
  bool complete = reader.Next(leftPath, kPathLineMax) && reader.Next(rightPath, kPathLineMax);
  PendingMarks pending[2];
  pending[0].apply = complete && leftPath == Panels[0].path;
  pending[1].apply = complete && rightPath == Panels[1].path;
  int panel = 0;
  if (complete) {
    std::unique_ptr<PanelIndex> index[2];
    while (reader.Next(line, kEntryNameMax)) {
      if (panel == 0 && line.empty()) {
        panel = 1;
        continue;
      }
      PendingMarks& marks = pending[panel];
      if (!marks.apply) continue;
      if (!index[panel]) {
        index[panel] = std::make_unique<PanelIndex>(panel);
        marks.marks.assign(Panels[panel].count, 0);
      }
      int found = index[panel]->Find(line);
      if (found >= 0) marks.marks[found] = 1;
    }
  }
  int readError = reader.error();
  int closeError = dos::Close(handle);
  if (!complete || panel == 0 || readError != dos::kOk || closeError != dos::kOk) return;
  ClearError();

  for (int side = 0; side < 2; ++side) {
    Panel& p = Panels[side];
    for (size_t k = 0; k < pending[side].marks.size() && k < static_cast<size_t>(p.count); ++k)
      if (pending[side].marks[k] && !IsDirectory(p.entries[k])) p.entries[k].selected = 1;
  }
}

bool ReadSelectionPaths(std::string& left, std::string& right) {
  dos::Handle handle;
  if (dos::Open(SelectionFileName(), dos::kRead, handle) != dos::kOk) return false;
  LineReader reader(handle);
  bool complete = reader.Next(left, kPathLineMax) && reader.Next(right, kPathLineMax);
  bool sound = reader.error() == dos::kOk;
  dos::Close(handle);
  return complete && sound;
}

}  // namespace krilmain
