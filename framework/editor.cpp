/*
 * Implements an editor view over a text buffer, plus a small line and column indicator. Keys,
 * mouse actions and commands enter through HandleEvent and end in a few primitives: MoveCursor for
 * movement, DeleteRange and InsertText for changes. These keep byte offsets and line numbers in
 * step by counting the line feeds they cross, then call TrackCursor to scroll and Changed to
 * refresh scroll bars, indicator and view. Both edit primitives also feed the undo list. Editors
 * share one settings object with the clipboard editor, the search texts and flags, and the dialog
 * hook.
 */
#include "framework/editor.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "framework/program.h"
#include "framework/utf8_text.h"

namespace fw {

namespace {

constexpr int kTabSize = 8;

// Bytes from 80h up count as word characters, so a multi-byte UTF-8 character belongs to a word as
// a whole and the word scans may step through it byte by byte.
bool WordChar(uint8_t c) {
  return std::isalnum(c) || c == '_' || c >= 0x80;
}

uint8_t Upper(uint8_t c) {
  return static_cast<uint8_t>(std::toupper(c));
}

// Text taken from one editor for another: the same characters in the other's encoding.
std::string Converted(std::string text, bool fromUtf8, bool toUtf8) {
  if (fromUtf8 == toUtf8) return text;
  return toUtf8 ? utf8::FromCp437(text) : utf8::ToCp437(text);
}

}  // namespace

EditorSettings& Editors() {
  // A local static is built on the first call, so code that runs while other globals are being
  // constructed still finds it ready.
  static EditorSettings settings;
  return settings;
}

// Cancel makes Find and Replace return before they change the settings, and stops a prompted
// replacement at the first match.
int DefaultEditorDialog(int, const std::string&, void*) {
  return cm::kCancel;
}

// --- Indicator ------------------------------------------------------------------------

Indicator::Indicator(const Rect& bounds) : View(bounds) {
  growMode = kGfGrowLoY | kGfGrowHiY;
  eventMask = 0;
}

Palette Indicator::GetPalette() const {
  static constexpr char kPalette[] = "\x02\x03";
  return Palette(kPalette, 2);
}

void Indicator::Set(size_t line, size_t column, bool modified) {
  // Changed calls this after cursor moves and edits alike, so equal values return early to spare a
  // redraw.
  if (line == line_ && column == column_ && modified == modified_) return;
  line_ = line, column_ = column, modified_ = modified;
  DrawView();
}

void Indicator::Draw() {
  uint8_t attr = GetColor(1);
  WriteChar(0, 0, 0xCD, attr, size.x);
  if (modified_) WriteChar(0, 0, 0x0F, GetColor(2));
  std::string text = " " + std::to_string(line_) + ":" + std::to_string(column_) + " ";
  // Keeps the colon in cell 8 for line numbers of up to six digits: " 12:5 " has it at index 3, so
  // the text starts at x = 5. The lower limit of 1 leaves cell 0 to the modified mark.
  int x = std::max(1, 8 - static_cast<int>(text.find(':')));
  WriteStr(x, 0, text, attr);
}

// --- Editor ---------------------------------------------------------------------------

Editor::Editor(const Rect& bounds, ScrollBar* h, ScrollBar* v, Indicator* ind)
    : View(bounds), hScroll_(h), vScroll_(v), indicator_(ind) {
  options |= kOfSelectable;
  growMode = kGfGrowHiX | kGfGrowHiY;
  eventMask = kEvMouseDown | kEvKeyDown | kEvCommand | kEvBroadcast;
  state |= kSfCursorVis;
  buffer.utf8 = true;  // a new text is UTF-8
  if (hScroll_) hScroll_->target = this;
  if (vScroll_) vScroll_->target = this;
  Changed();
}

Editor::~Editor() {
  // The settings hold a plain pointer, so a dying clipboard editor must take itself out, or
  // ClipCopy and ClipPaste would use a dead object.
  if (Editors().clipboard == this) Editors().clipboard = nullptr;
}

Palette Editor::GetPalette() const {
  static constexpr char kPalette[] = "\x06\x07";
  return Palette(kPalette, 2);
}

void Editor::SetState(uint16_t flag, bool enable) {
  View::SetState(flag, enable);
  // Draw itself calls SetState for the cursor shape. Reacting to the selected flag alone keeps
  // that call from leading through Changed back into Draw.
  if (flag == kSfSelected) Changed();
}

void Editor::ChangeBounds(const Rect& bounds) {
  View::ChangeBounds(bounds);
  // The new size can leave the cursor outside the view, so the scroll position is corrected before
  // the redraw.
  TrackCursor();
  Changed();
}

void Editor::SetText(std::string&& text) {
  // The check has to come before the move, which gives the string's contents away.
  buffer.utf8 = utf8::IsValid(text);
  buffer.Assign(std::move(text));
  TextReplaced();
}

void Editor::TextReplaced() {
  cur_ = curLine_ = anchor_ = selStart_ = selEnd_ = 0;
  topPtr_ = topLine_ = leftCol_ = 0;
  // The steps hold byte offsets into the old text and can't be applied to the new one.
  undo_.clear();
  modified = false;
  Changed();
}

// Walks from the line start and takes each tab to the next multiple of 8: in "ab\tc" the tab
// begins at column 2 and the c stands at column 8.
size_t Editor::ColumnOf(size_t pos) const {
  size_t col = 0;
  for (size_t p = buffer.LineStart(pos); p < pos; p += buffer.CharLength(p))
    col = buffer.At(p) == '\t' ? (col / kTabSize + 1) * kTabSize : col + 1;
  return col;
}

size_t Editor::CursorColumn() const {
  return ColumnOf(cur_);
}

// Expects p at a line start. A column inside a tab gives the tab itself: for a tab at column 0,
// column 5 stops before it because the next column would be 8. A column past the text gives the
// line end.
size_t Editor::PosAtColumn(size_t p, size_t column) const {
  size_t col = 0;
  while (!buffer.IsLineEnd(p)) {
    size_t next = buffer.At(p) == '\t' ? (col / kTabSize + 1) * kTabSize : col + 1;
    if (next > column) break;
    col = next;
    p += buffer.CharLength(p);
  }
  return p;
}

size_t Editor::PosAtPoint(Point local) const {
  long long y = std::max(0, local.y);
  // The number of line feeds is also the index of the last line, so a click below the text lands
  // on that line.
  size_t line = std::min<size_t>(topLine_ + static_cast<size_t>(y), buffer.LineFeeds());
  size_t start = buffer.MoveLines(topPtr_, static_cast<long long>(line - topLine_));
  return PosAtColumn(start, leftCol_ + static_cast<size_t>(std::max(0, local.x)));
}

// Skips separators first, then the word before them, so the result is a word's start or 0.
size_t Editor::WordLeft(size_t pos) const {
  while (pos > 0 && !WordChar(buffer.At(pos - 1))) pos = buffer.PrevChar(pos);
  while (pos > 0 && WordChar(buffer.At(pos - 1))) --pos;
  return pos;
}

// Passes the rest of the current word and then the separators, ending on the next word or at the
// end of the text.
size_t Editor::WordRight(size_t pos) const {
  size_t len = buffer.Length();
  while (pos < len && WordChar(buffer.At(pos))) ++pos;
  while (pos < len && !WordChar(buffer.At(pos))) pos = buffer.NextChar(pos);
  return pos;
}

void Editor::Draw() {
  uint8_t normal = GetColor(1), selected = GetColor(2);
  size_t p = topPtr_;
  size_t lastLine = buffer.LineFeeds();
  for (int y = 0; y < size.y; ++y) {
    WriteChar(0, y, ' ', normal, size.x);
    // Rows below the last line stay blank.
    if (topLine_ + static_cast<size_t>(y) > lastLine) continue;
    size_t col = 0, right = leftCol_ + static_cast<size_t>(size.x);
    size_t q = p;
    while (!buffer.IsLineEnd(q) && col < right) {
      size_t length = 1;
      uint8_t c = CellAt(q, length);
      uint8_t attr = q >= selStart_ && q < selEnd_ ? selected : normal;
      // A tab is drawn as blanks, cell by cell, because part of it may be scrolled away: with
      // leftCol_ 3, a tab at column 0 covers columns 0 to 7 and shows five blanks at x 0 to 4.
      size_t width = c == '\t' ? kTabSize - col % kTabSize : 1;
      for (size_t i = 0; i < width; ++i, ++col)
        if (col >= leftCol_ && col < right)
          WriteChar(static_cast<int>(col - leftCol_), y, c == '\t' ? ' ' : c, attr);
      q += length;
    }
    // The loop may have stopped at the right edge, so the rest of the line still has to be
    // skipped.
    p = buffer.NextLine(q);
  }
  SetCursor(static_cast<int>(CursorColumn() - leftCol_), static_cast<int>(curLine_ - topLine_));
  SetState(kSfCursorIns, overwrite);
}

uint8_t Editor::CellAt(size_t pos, size_t& length) const {
  uint8_t c = buffer.At(pos);
  length = buffer.CharLength(pos);
  if (length < 2) return c;  // a byte of its own shows as its code page 437 glyph
  uint8_t bytes[4];
  for (size_t i = 0; i < length; ++i) bytes[i] = buffer.At(pos + i);
  return utf8::CellOf(utf8::Decode(bytes, length));
}

std::string Editor::Encoded(std::string_view cp437) const {
  return buffer.utf8 ? utf8::FromCp437(cp437) : std::string(cp437);
}

void Editor::UpdateScrollBars() {
  if (vScroll_)
    vScroll_->SetParams(static_cast<int64_t>(topLine_), 0, static_cast<int64_t>(buffer.LineFeeds()),
                        std::max(1, size.y - 1), 1);
  // The range reaches at least 256 and grows with leftCol_, so the value stays inside it: leftCol_
  // 300 gives 0 to 300.
  if (hScroll_)
    hScroll_->SetParams(static_cast<int64_t>(leftCol_), 0,
                        std::max<int64_t>(256, static_cast<int64_t>(leftCol_)),
                        std::max(1, size.x / 2), 1);
}

void Editor::Changed() {
  UpdateScrollBars();
  if (indicator_) indicator_->Set(curLine_ + 1, CursorColumn() + 1, modified);
  DrawView();
}

void Editor::TrackCursor() {
  size_t rows = static_cast<size_t>(std::max(1, size.y));
  if (curLine_ < topLine_) {
    topLine_ = curLine_;
    topPtr_ = buffer.LineStart(cur_);
  } else if (curLine_ >= topLine_ + rows) {
    topLine_ = curLine_ - rows + 1;
    topPtr_ = buffer.MoveLines(cur_, -static_cast<long long>(rows - 1));
  }
  size_t col = CursorColumn(), cols = static_cast<size_t>(std::max(1, size.x));
  if (col < leftCol_) leftCol_ = col;
  if (col >= leftCol_ + cols) leftCol_ = col - cols + 1;
}

// Moves the view but not the cursor, which may lie outside it until the next cursor move or edit.
// The line is held to the last one; the column has no limit.
void Editor::ScrollTo(size_t line, size_t column) {
  line = std::min(line, buffer.LineFeeds());
  topPtr_ =
      buffer.MoveLines(topPtr_, static_cast<long long>(line) - static_cast<long long>(topLine_));
  topLine_ = line;
  leftCol_ = column;
  Changed();
}

// Needs curLine_ to match the old cur_, since it counts only the line feeds between the two
// positions; both ends of the text are set without counting. With extend the anchor stays put, and
// the selection spans from it to the cursor in either direction.
void Editor::MoveCursor(size_t pos, bool extend) {
  pos = std::min(pos, buffer.Length());
  if (pos == buffer.Length())
    curLine_ = buffer.LineFeeds();
  else if (pos == 0)
    curLine_ = 0;
  else if (pos > cur_)
    curLine_ += buffer.CountLineFeeds(cur_, pos);
  else
    curLine_ -= buffer.CountLineFeeds(pos, cur_);
  cur_ = pos;
  if (!extend) anchor_ = cur_;
  selStart_ = std::min(anchor_, cur_);
  selEnd_ = std::max(anchor_, cur_);
  // Vertical moves set keepPrefCol_, so crossing a short line doesn't lose the column the cursor
  // came from.
  if (!keepPrefCol_) prefCol_ = CursorColumn();
  TrackCursor();
  Changed();
}

// The first move plants the anchor and the second stretches from it, so to may also lie before
// from.
void Editor::SetSelection(size_t from, size_t to) {
  MoveCursor(from, false);
  MoveCursor(to, true);
}

// Joins typed characters into one undo step: if the last step inserted "ab" at 10, a character
// typed at 12 is appended to it. InsertText calls this before it moves cur_, so a new step stores
// the cursor from before the insertion.
void Editor::RecordInsert(size_t pos, std::string_view text) {
  if (!canUndo) return;
  bool oneChar = text.size() == 1 ||
                 (buffer.utf8 && utf8::SequenceLength(reinterpret_cast<const uint8_t*>(text.data()),
                                                      text.size()) == text.size());
  if (lastWasTyping_ && !undo_.empty() && undo_.back().insert &&
      undo_.back().pos + undo_.back().text.size() == pos && oneChar) {
    undo_.back().text.append(text);
    return;
  }
  undo_.push_back({true, pos, std::string(text), cur_});
}

void Editor::RecordErase(size_t pos, std::string text) {
  if (!canUndo) return;
  undo_.push_back({false, pos, std::move(text), cur_});
}

void Editor::DeleteRange(size_t a, size_t b) {
  b = std::min(b, buffer.Length());
  if (a >= b) return;
  RecordErase(a, buffer.Text(a, b - a));
  // The undo copy and the line counts read the text that is about to go, so they must come before
  // Erase.
  size_t lfs = buffer.CountLineFeeds(a, b);
  if (cur_ >= b) {
    curLine_ -= lfs;
    cur_ -= b - a;
  } else if (cur_ > a) {
    // A cursor inside the range falls back to its start, so only the line feeds between the two
    // are taken off.
    curLine_ -= buffer.CountLineFeeds(a, cur_);
    cur_ = a;
  }
  bool topMoved = false;
  if (topPtr_ >= b) {
    topLine_ -= lfs;
    topPtr_ -= b - a;
  } else if (topPtr_ > a) {
    // When the top of the view lies inside the range, topLine_ becomes the line that holds a, and
    // topPtr_ is set below to that line's start.
    topLine_ -= buffer.CountLineFeeds(a, topPtr_);
    topMoved = true;
  }
  buffer.Erase(a, b - a);
  if (topMoved) topPtr_ = buffer.LineStart(a);
  anchor_ = selStart_ = selEnd_ = cur_;
  modified = true;
  prefCol_ = CursorColumn();
  TrackCursor();
  Changed();
}

// Expects text in the buffer's own encoding; callers convert first. Replacing a selection records
// two undo steps, the deletion and the insertion.
bool Editor::InsertText(std::string_view text, bool selectIt) {
  return Guarded([&] {
    if (HasSelection()) DeleteRange(selStart_, selEnd_);
    // Read after the deletion, which may have moved the cursor.
    size_t at = cur_;
    buffer.Insert(at, text);
    RecordInsert(at, text);
    size_t lfs = 0;
    for (char c : text) lfs += c == '\n';
    // Text inserted exactly at topPtr_ leaves it alone and so shows in the first row; only an
    // insertion before it shifts the top.
    if (topPtr_ > at) {
      topPtr_ += text.size();
      topLine_ += lfs;
    }
    cur_ += text.size();
    curLine_ += lfs;
    anchor_ = selStart_ = selEnd_ = cur_;
    if (selectIt) {
      anchor_ = selStart_ = at;
      selEnd_ = cur_;
    }
    modified = true;
    prefCol_ = CursorColumn();
    TrackCursor();
    Changed();
  });
}

void Editor::ReplaceSelection(std::string_view text) {
  lastWasTyping_ = false;
  InsertText(text, false);
}

// Appends the selection to the clipboard editor and leaves it selected there, because ClipPaste
// takes the clipboard's selection. Moving to the end first drops the old selection, which
// InsertText would otherwise replace. ClipCut deletes only if this returns true.
bool Editor::ClipCopy() {
  Editor* clip = Editors().clipboard;
  if (!clip || clip == this || !HasSelection()) return false;
  std::string text = Converted(SelectedText(), buffer.utf8, clip->buffer.utf8);
  clip->MoveCursor(clip->buffer.Length(), false);
  return clip->InsertText(text, true);
}

void Editor::ClipCut() {
  if (ClipCopy()) DeleteRange(selStart_, selEnd_);
}

void Editor::ClipPaste() {
  Editor* clip = Editors().clipboard;
  if (!clip || clip == this || !clip->HasSelection()) return;
  // Keeps a one-character paste from joining the undo step of the typing before it.
  lastWasTyping_ = false;
  InsertText(Converted(clip->SelectedText(), clip->buffer.utf8, buffer.utf8), false);
}

void Editor::Undo() {
  if (undo_.empty()) return;
  UndoStep step = std::move(undo_.back());
  undo_.pop_back();
  bool saved = canUndo;
  // The reversal runs through the ordinary edit methods, which would otherwise record it as a new
  // step.
  canUndo = false;
  if (step.insert) {
    DeleteRange(step.pos, step.pos + step.text.size());
  } else {
    // This also drops any selection, which InsertText would otherwise delete.
    MoveCursor(step.pos, false);
    InsertText(step.text, false);
  }
  canUndo = saved;
  MoveCursor(std::min(step.cursor, buffer.Length()), false);
  lastWasTyping_ = false;
}

// Searches from the cursor to the end without wrapping round. A match is selected with the cursor
// at its end, so the next call continues behind it.
bool Editor::Search(const std::string& text, uint16_t opts) {
  if (text.empty()) return false;
  std::string_view all = buffer.Contiguous();
  size_t from = cur_;
  auto eq = [&](char a, char b) {
    if (opts & kEfCaseSensitive) return a == b;
    return Upper(static_cast<uint8_t>(a)) == Upper(static_cast<uint8_t>(b));
  };
  auto it = all.begin() + static_cast<std::ptrdiff_t>(from);
  for (;;) {
    it = std::search(it, all.end(), text.begin(), text.end(), eq);
    if (it == all.end()) return false;
    size_t at = static_cast<size_t>(it - all.begin());
    size_t end = at + text.size();
    bool whole = true;
    // The bytes next to the match must not be word characters: "cat" is refused in "concat" but
    // found in "a cat.".
    if (opts & kEfWholeWordsOnly) {
      if (at > 0 && WordChar(static_cast<uint8_t>(all[at - 1]))) whole = false;
      if (end < all.size() && WordChar(static_cast<uint8_t>(all[end]))) whole = false;
    }
    if (whole) {
      SetSelection(at, end);
      return true;
    }
    ++it;
  }
}

void Editor::DoSearchReplace() {
  EditorSettings& s = Editors();
  bool any = false;
  do {
    if (!Search(Encoded(s.findText), s.flags)) {
      // With replace-all, running out of matches after at least one hit is the normal end and
      // needs no message.
      if (!(any && (s.flags & kEfReplaceAll))) s.dialog(kEdSearchFailed, "", nullptr);
      return;
    }
    any = true;
    if (s.flags & kEfDoReplace) {
      int answer = cm::kYes;
      if (s.flags & kEfPromptOnReplace) {
        Point at = MakeGlobal(
            {static_cast<int>(CursorColumn() - leftCol_), static_cast<int>(curLine_ - topLine_)});
        answer = s.dialog(kEdReplacePrompt, "", &at);
      }
      // An answer other than yes or cancel leaves this match as it is; with replace-all the search
      // then goes on behind it.
      if (answer == cm::kYes) {
        // The cursor ends behind the new text, so replacing "a" with "aa" doesn't find its own
        // result again.
        ReplaceSelection(Encoded(s.replaceText));
      } else if (answer == cm::kCancel) {
        return;
      }
    }
  } while (s.flags & kEfReplaceAll);
}

void Editor::Find() {
  EditorSettings& s = Editors();
  FindRecord rec{s.findText,
                 static_cast<uint16_t>(s.flags & (kEfCaseSensitive | kEfWholeWordsOnly))};
  if (s.dialog(kEdFind, "", &rec) == cm::kCancel) return;
  s.findText = rec.find;
  // Clearing kEfDoReplace and kEfReplaceAll makes a later search-again only search. The prompt and
  // backup flags are kept.
  s.flags = static_cast<uint16_t>(
      (s.flags & ~(kEfCaseSensitive | kEfWholeWordsOnly | kEfDoReplace | kEfReplaceAll)) |
      (rec.options & (kEfCaseSensitive | kEfWholeWordsOnly)));
  DoSearchReplace();
}

void Editor::Replace() {
  EditorSettings& s = Editors();
  constexpr uint16_t kMine =
      kEfCaseSensitive | kEfWholeWordsOnly | kEfPromptOnReplace | kEfReplaceAll;
  ReplaceRecord rec{s.findText, s.replaceText, static_cast<uint16_t>(s.flags & kMine)};
  if (s.dialog(kEdReplace, "", &rec) == cm::kCancel) return;
  s.findText = rec.find;
  s.replaceText = rec.replace;
  // Only the kMine bits come from the dialog: flags 0104h with options 0009h give 0100h | 0009h |
  // 0010h = 0119h, so the backup flag survives.
  s.flags = static_cast<uint16_t>((s.flags & ~kMine) | (rec.options & kMine) | kEfDoReplace);
  DoSearchReplace();
}

void Editor::HandleKey(Event& event) {
  bool shift = event.shift & kShiftAny;
  uint16_t k = event.keyCode;
  size_t len = buffer.Length();
  long long page = std::max(1, size.y - 1);
  bool typing = false;
  keepPrefCol_ = false;
  auto vertical = [&](long long lines) {
    size_t start = buffer.MoveLines(cur_, lines);
    keepPrefCol_ = true;
    MoveCursor(PosAtColumn(start, prefCol_), shift);
    keepPrefCol_ = false;
  };
  switch (k) {
    case kb::kLeft:
      MoveCursor(buffer.PrevChar(cur_), shift);
      break;
    case kb::kRight:
      MoveCursor(buffer.NextChar(cur_), shift);
      break;
    case kb::kUp:
      vertical(-1);
      break;
    case kb::kDown:
      vertical(1);
      break;
    case kb::kPgUp:
    case kb::kPgDn: {
      long long d = k == kb::kPgUp ? -page : page;
      // Paging stops with the last line at the bottom of the view, not at its top.
      long long lastTop = std::max<long long>(
          0, static_cast<long long>(buffer.LineFeeds()) - (std::max(1, size.y) - 1));
      long long top = static_cast<long long>(topLine_);
      // With 20 rows and 100 line feeds lastTop is 81, so PgDn from top 70 stops at 81 instead of
      // 89. Taking the larger of lastTop and top keeps a view already scrolled further down from
      // jumping back.
      long long target = std::clamp<long long>(top + d, 0, std::max(lastTop, top));
      ScrollTo(static_cast<size_t>(target), leftCol_);
      vertical(d);
      break;
    }
    case kb::kHome:
      MoveCursor(buffer.LineStart(cur_), shift);
      break;
    case kb::kEnd:
      MoveCursor(buffer.LineEnd(cur_), shift);
      break;
    case kb::kCtrlLeft:
      MoveCursor(WordLeft(cur_), shift);
      break;
    case kb::kCtrlRight:
      MoveCursor(WordRight(cur_), shift);
      break;
    case kb::kCtrlPgUp:
      MoveCursor(0, shift);
      break;
    case kb::kCtrlPgDn:
      MoveCursor(len, shift);
      break;
    case kb::kCtrlHome:
      MoveCursor(topPtr_, shift);
      break;
    case kb::kCtrlEnd:
      MoveCursor(buffer.LineEnd(buffer.MoveLines(topPtr_, page)), shift);
      break;
    case kb::kIns:
      overwrite = !overwrite;
      // Draw passes overwrite on to the cursor state.
      DrawView();
      break;
    case kb::kBack:
      if (HasSelection())
        DeleteRange(selStart_, selEnd_);
      else
        DeleteRange(buffer.PrevChar(cur_), cur_);
      break;
    case kb::kDel:
      if (HasSelection())
        DeleteRange(selStart_, selEnd_);
      else
        DeleteRange(cur_, buffer.NextChar(cur_));
      break;
    case kb::kEnter: {
      std::string text = lineEnd;
      if (autoIndent) {
        // Copies only the blanks before the cursor: Enter at column 2 of a four-space indent
        // carries over two spaces.
        for (size_t p = buffer.LineStart(cur_); p < cur_; ++p) {
          uint8_t c = buffer.At(p);
          if (c != ' ' && c != '\t') break;
          text.push_back(static_cast<char>(c));
        }
      }
      // A one-character line end could otherwise be joined to the word typed before it.
      lastWasTyping_ = false;
      InsertText(text, false);
      break;
    }
    default: {
      uint8_t c = event.CharCode();
      if (c == 0x19) {  // Ctrl+Y deletes the line
        DeleteRange(buffer.LineStart(cur_), buffer.NextLine(cur_));
        break;
      }
      // Alt and function keys have no character; Ctrl+Backspace gives DEL (7Fh).
      if (c == '\t' || (c >= 0x20 && c != 0x7F)) {
        // The key gives a screen character; a UTF-8 text gets that character's UTF-8 form.
        char ch = static_cast<char>(c);
        std::string text = Encoded(std::string_view(&ch, 1));
        // At a line end nothing is overwritten and the line grows; a selection is left for
        // InsertText to replace.
        if (overwrite && !HasSelection() && !buffer.IsLineEnd(cur_)) {
          DeleteRange(cur_, cur_ + buffer.CharLength(cur_));
          lastWasTyping_ = false;
        }
        InsertText(text, false);
        typing = true;
        break;
      }
      // Keys without a use here return before Clear, so the event stays available and the typing
      // state is unchanged.
      return;
    }
  }
  // Set after the insertion, so the first character typed after another action opens a new undo
  // step.
  lastWasTyping_ = typing;
  event.Clear();
}

void Editor::HandleEvent(Event& event) {
  View::HandleEvent(event);
  switch (event.what) {
    case kEvMouseDown: {
      bool extend = event.shift & kShiftAny;
      MoveCursor(PosAtPoint(MakeLocal(event.where)), extend);
      if (event.doubleClick) {  // a double click takes the word under the pointer
        // Away from a word both ends stay equal, which leaves no selection.
        size_t from = cur_, to = cur_;
        while (from > 0 && WordChar(buffer.At(from - 1))) --from;
        while (to < buffer.Length() && WordChar(buffer.At(to))) ++to;
        SetSelection(from, to);
        lastWasTyping_ = false;
        event.Clear();
        return;
      }
      Event e;
      while (MouseEvent(e, kEvMouseMove | kEvMouseAuto)) {
        Point p = MakeLocal(e.where);
        // Dragging above or below the view scrolls one line per event. This has to precede
        // PosAtPoint, which counts from topLine_.
        if (p.y < 0 && topLine_ > 0) ScrollTo(topLine_ - 1, leftCol_);
        if (p.y >= size.y) ScrollTo(topLine_ + 1, leftCol_);
        MoveCursor(PosAtPoint(p), true);
      }
      lastWasTyping_ = false;
      event.Clear();
      break;
    }
    case kEvKeyDown:
      if (GetState(kSfSelected)) HandleKey(event);
      break;
    case kEvCommand:
      lastWasTyping_ = false;
      switch (event.command) {
        case cm::kCut:
          ClipCut();
          break;
        case cm::kCopy:
          ClipCopy();
          break;
        case cm::kPaste:
          ClipPaste();
          break;
        case cm::kUndo:
          Undo();
          break;
        case cm::kClear:
          if (HasSelection()) DeleteRange(selStart_, selEnd_);
          break;
        case cm::kFind:
          Find();
          break;
        case cm::kReplace:
          Replace();
          break;
        case cm::kSearchAgain:
          DoSearchReplace();
          break;
        default:
          return;
      }
      event.Clear();
      break;
    case kEvBroadcast:
      // The null test matters when a bar is missing: a null info would otherwise equal the null
      // hScroll_ or vScroll_.
      if (event.command == kCmScrollBarChanged && event.info &&
          (event.info == hScroll_ || event.info == vScroll_)) {
        // A missing bar leaves its part of the scroll position as it was.
        ScrollTo(vScroll_ ? static_cast<size_t>(vScroll_->value) : topLine_,
                 hScroll_ ? static_cast<size_t>(hScroll_->value) : leftCol_);
        event.Clear();
      }
      break;
    default:
      break;
  }
}

}  // namespace fw
