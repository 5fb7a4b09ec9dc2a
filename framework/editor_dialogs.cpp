// The standard editor dialogs: what the editor asks and tells, as message boxes and the
// find, replace and save-as dialogs.
#include <algorithm>

#include "framework/dialog.h"
#include "framework/editor.h"
#include "framework/file_dialog.h"
#include "framework/message_box.h"
#include "framework/program.h"

namespace fw {

namespace {

// Only the first "%s" is replaced, and the name goes in as plain text, so a percent sign inside a
// file name does no harm. A pattern without "%s" comes back unchanged.
std::string Format(const char* pattern, const std::string& name) {
  std::string s = pattern;
  size_t at = s.find("%s");
  if (at != std::string::npos) s.replace(at, 2, name);
  return s;
}

// Borrowed pointers into the dialog that MakeFindDialog builds; the dialog owns the controls. The
// replace pointer stays null for a plain Find, so only RunReplace may use it.
struct FindLayout {
  InputLine* find = nullptr;
  InputLine* replace = nullptr;
  CheckBoxes* boxes = nullptr;
};

// Builds both dialogs from one layout and hands the controls back through out. Rows follow from
// the height: Find has h = 12, so its check boxes take rows 5 and 6 and the buttons start at row
// 9; Replace has h = 16, boxes on rows 8 to 11 and buttons from row 13.
std::unique_ptr<Dialog> MakeFindDialog(bool replace, FindLayout& out) {
  int w = replace ? 40 : 38, h = replace ? 16 : 12;
  auto d = std::make_unique<Dialog>(Rect(0, 0, w, h), replace ? "Replace" : "Find");
  d->options |= kOfCentered;
  out.find = d->Add(std::make_unique<InputLine>(Rect(3, 3, w - 6, 4), 80));
  d->Add(std::make_unique<Label>(Rect(2, 2, 17, 3), "~T~ext to find", out.find));
  d->Add(std::make_unique<History>(Rect(w - 6, 3, w - 3, 4), out.find, 10));
  int y = 5;
  if (replace) {
    out.replace = d->Add(std::make_unique<InputLine>(Rect(3, 6, w - 6, 7), 80));
    d->Add(std::make_unique<Label>(Rect(2, 5, 14, 6), "~N~ew text", out.replace));
    d->Add(std::make_unique<History>(Rect(w - 6, 6, w - 3, 7), out.replace, 11));
    y = 8;
    // The number of boxes must agree with the option masks: four here for 0x0F in RunReplace, two
    // below for 3 in RunFind.
    out.boxes = d->Add(std::make_unique<CheckBoxes>(
        Rect(3, y, w - 3, y + 4),
        std::vector<std::string>{"~C~ase sensitive", "~W~hole words only", "~P~rompt on replace",
                                 "~R~eplace all"}));
  } else {
    out.boxes = d->Add(std::make_unique<CheckBoxes>(
        Rect(3, y, w - 3, y + 2),
        std::vector<std::string>{"~C~ase sensitive", "~W~hole words only"}));
  }
  int by = h - 3;
  d->Add(std::make_unique<Button>(Rect(w - 26, by, w - 15, by + 2), "O~K~", cm::kOK, kBfDefault));
  d->Add(
      std::make_unique<Button>(Rect(w - 13, by, w - 2, by + 2), "Cancel", cm::kCancel, kBfNormal));
  out.find->Select();
  return d;
}

// The record fills the controls first and is written back only if the dialog was not cancelled, so
// Cancel leaves the caller's last search as it was.
int RunFind(FindRecord& rec) {
  FindLayout l;
  auto d = MakeFindDialog(false, l);
  l.find->SetData(rec.find);
  l.boxes->value = rec.options & 3;
  Program* p = TheProgram();
  Dialog* shown = p->desktop->Add(std::move(d));
  int result = p->ExecView(shown);
  if (result != cm::kCancel) {
    rec.find = l.find->data;
    // Only the two low bits survive: options of 0x0F going in come back as at most 3.
    rec.options = static_cast<uint16_t>(l.boxes->value & 3);
  }
  p->desktop->Remove(shown);
  return result;
}

int RunReplace(ReplaceRecord& rec) {
  FindLayout l;
  auto d = MakeFindDialog(true, l);
  l.find->SetData(rec.find);
  l.replace->SetData(rec.replace);
  l.boxes->value = rec.options & 0x0F;
  Program* p = TheProgram();
  Dialog* shown = p->desktop->Add(std::move(d));
  int result = p->ExecView(shown);
  if (result != cm::kCancel) {
    // The controls belong to the dialog, which the desktop now owns, so their contents are copied
    // out before Remove.
    rec.find = l.find->data;
    rec.replace = l.replace->data;
    rec.options = static_cast<uint16_t>(l.boxes->value & 0x0F);
  }
  p->desktop->Remove(shown);
  return result;
}

}  // namespace

// The kind decides what data must point to: a Point for kEdReplacePrompt, a std::string for
// kEdSaveAs, a FindRecord or ReplaceRecord for the search dialogs. The other kinds ignore it. The
// result is the command that ended the box.
int StdEditorDialog(int kind, const std::string& text, void* data) {
  Program* p = TheProgram();
  // With nowhere to show a box the answer is kCancel, which a caller such as FileEditor::SaveAs
  // takes as a reason to stop.
  if (!p || !p->desktop) return cm::kCancel;
  switch (kind) {
    case kEdOutOfMemory:
      return MessageBox("Not enough memory for this operation.", kMfError | kMfOKButton);
    case kEdReadError:
      return MessageBox(Format("Error reading file %s.", text), kMfError | kMfOKButton);
    case kEdWriteError:
      return MessageBox(Format("Error writing file %s.", text), kMfError | kMfOKButton);
    case kEdCreateError:
      return MessageBox(Format("Error creating file %s.", text), kMfError | kMfOKButton);
    case kEdSaveModify:
      return MessageBox(Format("%s has been modified. Save?", text),
                        kMfInformation | kMfYesNoCancel);
    case kEdSaveUntitled:
      return MessageBox("Save untitled file?", kMfInformation | kMfYesNoCancel);
    case kEdSearchFailed:
      return MessageBox("Search string not found.", kMfError | kMfOKButton);
    case kEdReplacePrompt: {
      Point at = *static_cast<Point*>(data);
      int w = 40, h = 9;
      Rect screen = p->GlobalBounds();
      // On an 80 by 25 screen x is 20. A match on row 5 puts the box on rows 15 to 23, and one on
      // row 18 puts it on rows 1 to 9.
      int x = (screen.Width() - w) / 2;
      // Keep the found text in sight: the box goes to the other half of the screen.
      int y = at.y <= screen.Height() / 2 ? screen.b.y - 1 - h : 1;
      if (at.y > screen.Height() / 2 && y + h > at.y) y = std::max(1, at.y - h);
      return MessageBoxRect(Rect(x, y, x + w, y + h), "Replace this occurence?",
                            kMfInformation | kMfYesNoCancel);
    }
    case kEdSaveAs: {
      auto d = std::make_unique<FileDialog>("*.*", "Save file as", "~N~ame", kFdOKButton, 101);
      FileDialog* shown = p->desktop->Add(std::move(d));
      int result = p->ExecView(shown);
      // FileName holds the full path that FileDialog::Valid stored, not the raw typed text. After
      // Cancel the caller's string keeps its old value.
      if (result != cm::kCancel) *static_cast<std::string*>(data) = shown->FileName();
      p->desktop->Remove(shown);
      return result;
    }
    case kEdFind:
      return RunFind(*static_cast<FindRecord*>(data));
    case kEdReplace:
      return RunReplace(*static_cast<ReplaceRecord*>(data));
    default:
      return cm::kCancel;
  }
}

}  // namespace fw
