// The editor component: an editor view over a gap buffer with cursor, selection, clipboard,
// undo, find and replace; the file editor that loads and saves; the editor window; and the
// hook through which the editor asks its questions (the standard editor dialogs).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/text_buffer.h"
#include "framework/window.h"

namespace fw {

// Editor flags.
enum : uint16_t {
  kEfCaseSensitive = 0x0001,
  kEfWholeWordsOnly = 0x0002,
  kEfPromptOnReplace = 0x0004,
  kEfReplaceAll = 0x0008,
  kEfDoReplace = 0x0010,
  kEfBackupFiles = 0x0100,
};

// What the editor asks or tells through the editor-dialog hook.
enum EditorDialogKind {
  kEdOutOfMemory,
  kEdReadError,    // text: the file name
  kEdWriteError,   // text: the file name
  kEdCreateError,  // text: the file name
  kEdSaveModify,   // text: the file name
  kEdSaveUntitled,
  kEdSaveAs,   // data: std::string* with the name; gives cm::kCancel or another
  kEdFind,     // data: FindRecord*
  kEdReplace,  // data: ReplaceRecord*
  kEdSearchFailed,
  kEdReplacePrompt,  // data: Point* global cursor cell of the found text
};

struct FindRecord {
  std::string find;
  uint16_t options = 0;
};
struct ReplaceRecord {
  std::string find, replace;
  uint16_t options = 0;
};

using EditorDialogFn = int (*)(int kind, const std::string& text, void* data);
// The default answers cm::kCancel to everything and shows nothing.
int DefaultEditorDialog(int kind, const std::string& text, void* data);
// The standard dialogs: message boxes, the find and replace dialogs, the save-as dialog.
int StdEditorDialog(int kind, const std::string& text, void* data);

class Editor;

// Settings shared by every editor.
struct EditorSettings {
  EditorDialogFn dialog = DefaultEditorDialog;
  uint16_t flags = kEfBackupFiles | kEfPromptOnReplace;
  Editor* clipboard = nullptr;
  std::string findText, replaceText;
};
EditorSettings& Editors();

class Indicator : public View {
 public:
  explicit Indicator(const Rect& bounds);
  void Draw() override;
  Palette GetPalette() const override;
  void Set(size_t line, size_t column, bool modified);

 private:
  size_t line_ = 0, column_ = 0;
  bool modified_ = false;
};

class Editor : public View {
 public:
  Editor(const Rect& bounds, ScrollBar* hScroll, ScrollBar* vScroll, Indicator* indicator);
  ~Editor() override;

  void Draw() override;
  void HandleEvent(Event& event) override;
  void SetState(uint16_t flag, bool enable) override;
  void ChangeBounds(const Rect& bounds) override;
  Palette GetPalette() const override;

  // Editing (also what tests and other views call).
  bool InsertText(std::string_view text, bool selectIt);
  void DeleteRange(size_t from, size_t to);
  void SetSelection(size_t from, size_t to);  // cursor at `to`
  bool HasSelection() const { return selStart_ != selEnd_; }
  size_t SelStart() const { return selStart_; }
  size_t SelEnd() const { return selEnd_; }
  std::string SelectedText() const { return buffer.Text(selStart_, selEnd_ - selStart_); }
  void MoveCursor(size_t pos, bool extend);
  bool ClipCopy();
  void ClipCut();
  void ClipPaste();
  void Undo();
  void Find();
  void Replace();
  void DoSearchReplace();
  // Positions.
  size_t CursorPos() const { return cur_; }
  size_t CursorLine() const { return curLine_; }
  size_t CursorColumn() const;
  size_t TopLine() const { return topLine_; }
  std::string Text() const { return buffer.Text(0, buffer.Length()); }
  // Replaces the text (the string is taken over); cursor at the start.
  void SetText(std::string&& text);
  // After the buffer was loaded in place: cursor, view and undo start afresh.
  void TextReplaced();
  // The line end that Enter inserts: the file's own.
  std::string lineEnd = "\r\n";

  TextBuffer buffer;
  bool modified = false;
  bool canUndo = true;
  bool overwrite = false;
  bool autoIndent = true;
  bool isValid = true;

 protected:
  void Changed();
  void TrackCursor();
  size_t ColumnOf(size_t pos) const;  // display column (tabs expanded)
  size_t PosAtColumn(size_t lineStart, size_t column) const;
  size_t PosAtPoint(Point local) const;
  size_t WordLeft(size_t pos) const;
  size_t WordRight(size_t pos) const;
  bool Search(const std::string& text, uint16_t options);
  void ScrollTo(size_t line, size_t column);
  void UpdateScrollBars();
  void HandleKey(Event& event);
  // The screen character of the character at pos, and its length in bytes.
  uint8_t CellAt(size_t pos, size_t& length) const;
  // Text typed or entered in a dialog (code page 437) in the text's own encoding.
  std::string Encoded(std::string_view cp437) const;

  ScrollBar* hScroll_;
  ScrollBar* vScroll_;
  Indicator* indicator_;

 private:
  struct UndoStep {
    bool insert;  // true: text was inserted at pos (undo erases it)
    size_t pos;
    std::string text;
    size_t cursor;
  };
  void RecordInsert(size_t pos, std::string_view text);
  void RecordErase(size_t pos, std::string text);
  void ReplaceSelection(std::string_view text);

  size_t cur_ = 0, curLine_ = 0;
  size_t anchor_ = 0, selStart_ = 0, selEnd_ = 0;
  size_t topPtr_ = 0, topLine_ = 0, leftCol_ = 0;
  size_t prefCol_ = 0;
  bool keepPrefCol_ = false;
  std::vector<UndoStep> undo_;
  bool lastWasTyping_ = false;
};

class FileEditor : public Editor {
 public:
  FileEditor(const Rect& bounds, ScrollBar* hScroll, ScrollBar* vScroll, Indicator* indicator,
             const std::string& fileName);
  void HandleEvent(Event& event) override;
  bool Valid(int command) override;
  bool Load();
  bool Save();
  bool SaveAs();
  bool SaveFile();
  bool WriteInPlace();

  std::string fileName;  // full DOS path; empty: untitled
};

class EditWindow : public Window {
 public:
  EditWindow(const Rect& bounds, const std::string& fileName, int number);
  std::string Title(int maxWidth) const override;
  void Close() override;
  void SizeLimits(Point& min, Point& max) const override;

  FileEditor* editor = nullptr;
};

}  // namespace fw
