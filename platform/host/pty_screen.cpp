/*
 * Parses program output with libvterm and lets its state callbacks write character and attribute
 * cells straight into BIOS video memory; no second copy of the screen is kept, except the normal
 * screen saved while the alternate one is in use. Write first moves libvterm to the BIOS cursor if
 * something else moved it, then feeds the bytes, then puts the BIOS cursor where libvterm ended.
 * In the other direction keys, mouse events and paste brackets go into libvterm, which encodes
 * them and hands the bytes to toPty through Output. Both directions share one Impl, whose address
 * libvterm holds as the callbacks' user pointer.
 */
#include "platform/host/pty_screen.h"

#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pc/bios.h"
#include "platform/pc/cp437.h"
#include "platform/pc/pc.h"

namespace host {

namespace {

constexpr size_t kInputSlack = 64;
// ANSI numbers colours with red in bit 0 and blue in bit 2, VGA the other way round, so the table
// swaps those two bits: ANSI 1 (red) gives 4, 3 gives 6, while 2 and 5 stay as they are.
constexpr int kAnsiToVga[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// Indexed by the attribute's colour number, so the order must stay that of VGA, not ANSI.
constexpr uint8_t kVgaRgb[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// Picks the palette entry with the smallest squared distance in RGB. The strict comparison keeps
// the lower index on a tie. Grey 80h,80h,80h is 3 * 42² = 5292 from entry 7 and 3 * 43² = 5547
// from entry 8, so it becomes 7.
int NearestVga(uint8_t r, uint8_t g, uint8_t b) {
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < 16; ++i) {
    long dr = r - kVgaRgb[i][0], dg = g - kVgaRgb[i][1], db = b - kVgaRgb[i][2];
    long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

// Function and keypad digit keys are consecutive in both enums and are mapped by offset: kF1 + 4
// becomes VTERM_KEY_FUNCTION(5). Keys without a counterpart, such as the modifiers, give
// VTERM_KEY_NONE, which Key() drops.
VTermKey SpecialKey(uint32_t key) {
  if (key >= kF1 && key <= kF12) return static_cast<VTermKey>(VTERM_KEY_FUNCTION(key - kF1 + 1));
  if (key >= kKp0 && key <= kKp9) return static_cast<VTermKey>(VTERM_KEY_KP_0 + (key - kKp0));
  switch (key) {
    case kEnter:
      return VTERM_KEY_ENTER;
    case kTab:
      return VTERM_KEY_TAB;
    case kBackspace:
      return VTERM_KEY_BACKSPACE;
    case kEscape:
      return VTERM_KEY_ESCAPE;
    case kUp:
      return VTERM_KEY_UP;
    case kDown:
      return VTERM_KEY_DOWN;
    case kLeft:
      return VTERM_KEY_LEFT;
    case kRight:
      return VTERM_KEY_RIGHT;
    case kInsert:
      return VTERM_KEY_INS;
    case kDelete:
      return VTERM_KEY_DEL;
    case kHome:
      return VTERM_KEY_HOME;
    case kEnd:
      return VTERM_KEY_END;
    case kPageUp:
      return VTERM_KEY_PAGEUP;
    case kPageDown:
      return VTERM_KEY_PAGEDOWN;
    case kKpMultiply:
      return VTERM_KEY_KP_MULT;
    case kKpAdd:
      return VTERM_KEY_KP_PLUS;
    case kKpSubtract:
      return VTERM_KEY_KP_MINUS;
    case kKpDivide:
      return VTERM_KEY_KP_DIVIDE;
    case kKpDecimal:
      return VTERM_KEY_KP_PERIOD;
    case kKpEnter:
      return VTERM_KEY_KP_ENTER;
    case kKpEqual:
      return VTERM_KEY_KP_EQUAL;
    case kKpBegin:
      return VTERM_KEY_KP_5;
    default:
      return VTERM_KEY_NONE;
  }
}

}  // namespace

struct PtyScreen::Impl {
  // Owned here and freed by the destructor. The state belongs to it and goes with it.
  VTerm* vt = nullptr;
  VTermState* state = nullptr;
  int rows = 25, columns = pc::kColumns;
  std::function<void(std::string_view)> toPty;
  std::function<void(uint32_t)> onSync;

  // The pen, as SGR left it.
  VTermColor fg{}, bg{};
  // The flags are kept apart from attr because bold and reverse cannot be read back from the
  // finished byte; each change recomputes attr from all of them in UpdateAttr.
  bool bold = false, blink = false, reverse = false;
  uint8_t attr = 0x07;

  bool altScreen = false;
  // Laid out with primaryColumns to a row, which may differ from columns by the time it is
  // restored.
  std::vector<uint16_t> primary;  // the normal screen while an alternate-screen program runs
  int primaryRows = 0, primaryColumns = 0;
  int mouseMode = 0;
  // The initial -1 matches no cell, so the first Write takes over the cursor position that the
  // BIOS holds.
  int cursorRow = -1, cursorColumn = -1;  // where the BIOS cursor was last put from here
  std::string input;
  bool cursorHidden = false;

  // A cell is the character in the low byte and the attribute in the high byte.
  uint16_t* Cells() { return reinterpret_cast<uint16_t*>(bios::VideoMemory()); }
  // No bounds check here: callers clip or ask Inside first, since a bad position would write
  // elsewhere in the PC's memory.
  uint16_t& Cell(int row, int column) { return Cells()[row * columns + column]; }
  bool Inside(int row, int column) const {
    return row >= 0 && row < rows && column >= 0 && column < columns;
  }

  // Takes the colour by value because the RGB conversion below changes it in place. The
  // default-colour test comes first, so unset colours become light grey on black whatever RGB
  // libvterm has for them.
  int Vga(VTermColor c, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c))
      return foreground ? 7 : 0;
    // The first 16 palette entries map exactly, bit 3 being intensity in both orders: index 9,
    // bright red, gives 4 | 8 = 12. Higher indexes and direct colours go through the nearest
    // match.
    if (VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx < 16) {
      int i = c.indexed.idx;
      return kAnsiToVga[i & 7] | (i & 8);
    }
    vterm_state_convert_color_to_rgb(state, &c);
    return NearestVga(c.rgb.red, c.rgb.green, c.rgb.blue);
  }

  // Bold is applied before the swap, so it belongs to the text colour even when reversed. Bold red
  // on black gives f = 12, b = 0; with reverse f = 0, b = 12, and the three background bits leave
  // 4, so attr is 40h: black on plain red.
  void UpdateAttr() {
    int f = Vga(fg, true), b = Vga(bg, false);
    if (bold) f |= 8;
    if (reverse) std::swap(f, b);
    // The attribute byte has three background bits; bit 7 is blink.
    attr = static_cast<uint8_t>((b & 7) << 4 | (f & 15) | (blink ? 0x80 : 0));
  }
  // Erased cells take the pen's background, as xterm's back-colour erase does.
  uint16_t Blank() const { return static_cast<uint16_t>(((attr & 0x70) | 0x07) << 8 | ' '); }

  // End row and end column are exclusive. The rectangle is clipped to the screen, so an empty or
  // outlying one writes nothing.
  void Fill(VTermRect r, uint16_t cell) {
    for (int row = std::max(0, r.start_row); row < std::min(rows, r.end_row); ++row)
      for (int col = std::max(0, r.start_col); col < std::min(columns, r.end_col); ++col)
        Cell(row, col) = cell;
  }

  // Copies through a buffer because source and destination may overlap, as they do in a one-line
  // scroll; copying in place could read cells already overwritten. Where the sizes differ, the
  // smaller height and width count.
  void Move(VTermRect dest, VTermRect src) {
    int height = std::min(dest.end_row - dest.start_row, src.end_row - src.start_row);
    int width = std::min(dest.end_col - dest.start_col, src.end_col - src.start_col);
    if (height <= 0 || width <= 0) return;
    std::vector<uint16_t> copy(static_cast<size_t>(height * width));
    for (int r = 0; r < height; ++r)
      for (int c = 0; c < width; ++c)
        if (Inside(src.start_row + r, src.start_col + c))
          copy[r * width + c] = Cell(src.start_row + r, src.start_col + c);
    for (int r = 0; r < height; ++r)
      for (int c = 0; c < width; ++c)
        if (Inside(dest.start_row + r, dest.start_col + c))
          Cell(dest.start_row + r, dest.start_col + c) = copy[r * width + c];
  }

  // Positive down moves the contents up, positive right moves them left. With rows 0 to 24 and
  // down = 1, source rows 1 to 24 go to rows 0 to 23 and row 24 is blanked.
  void Scroll(VTermRect rect, int down, int right) {
    int height = rect.end_row - rect.start_row, width = rect.end_col - rect.start_col;
    // A shift by the full height or width leaves nothing to keep. Handling it here also keeps the
    // source and destination below from having negative sizes.
    if (std::abs(down) >= height || std::abs(right) >= width) {
      Fill(rect, Blank());
      return;
    }
    VTermRect src = rect, dest = rect;
    if (down >= 0) {
      src.start_row += down;
      dest.end_row -= down;
    } else {
      src.end_row += down;
      dest.start_row -= down;
    }
    if (right >= 0) {
      src.start_col += right;
      dest.end_col -= right;
    } else {
      src.end_col += right;
      dest.start_col -= right;
    }
    Move(dest, src);
    // VTermRect's fields run start_row, end_row, start_col, end_col, so the braces hold the two
    // rows first, then the two columns. The strips are filled after the move, which still needed
    // their old cells.
    if (down > 0) Fill({rect.end_row - down, rect.end_row, rect.start_col, rect.end_col}, Blank());
    if (down < 0)
      Fill({rect.start_row, rect.start_row - down, rect.start_col, rect.end_col}, Blank());
    if (right > 0)
      Fill({rect.start_row, rect.end_row, rect.end_col - right, rect.end_col}, Blank());
    if (right < 0)
      Fill({rect.start_row, rect.end_row, rect.start_col, rect.start_col - right}, Blank());
  }

  // A repeated request is ignored: entering twice would otherwise save the alternate screen's
  // contents over the normal screen.
  void SetAltScreen(bool on) {
    if (on == altScreen) return;
    altScreen = on;
    size_t count = static_cast<size_t>(rows * columns);
    if (on) {
      primary.assign(Cells(), Cells() + count);
      primaryRows = rows;
      primaryColumns = columns;
      // 0720h is a space in light grey on black, so the alternate screen starts blank whatever the
      // pen is.
      std::fill(Cells(), Cells() + count, uint16_t{0x0720});
    } else if (!primary.empty()) {
      // The screen may have been resized meanwhile: the normal screen keeps its top left.
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
          Cell(r, c) = r < primaryRows && c < primaryColumns
                           ? primary[static_cast<size_t>(r * primaryColumns + c)]
                           : uint16_t{0x0720};
    }
  }

  void SetCursorVisible(bool visible) {
    if (visible == !cursorHidden) return;
    cursorHidden = !visible;
    uint8_t start, end;
    bios::GetCursorShape(start, end);
    if (visible) {
      bios::SetCursorShape(static_cast<uint8_t>(start & 0x1F), end);
      if ((start & 0x1F) == 0 && end == 0) bios::SetCursorShape(6, 7);
    } else {
      bios::SetCursorShape(static_cast<uint8_t>(start | 0x20), end);
    }
  }

  // --- libvterm state callbacks ---
  static Impl* Self(void* user) { return static_cast<Impl*>(user); }

  // Draws the first code point of the glyph; combining marks after it have no place in a one-byte
  // cell. Characters outside CP437 become '?'. A glyph of width 2 fills its second cell with a
  // space in the same attribute, so no old character shows there.
  static int PutGlyph(VTermGlyphInfo* info, VTermPos pos, void* user) {
    Impl* s = Self(user);
    if (!s->Inside(pos.row, pos.col)) return 1;
    int ch = info->chars[0] ? pc::UnicodeToCp437(info->chars[0]) : ' ';
    if (ch < 0) ch = '?';
    s->Cell(pos.row, pos.col) = static_cast<uint16_t>(s->attr << 8 | ch);
    for (int i = 1; i < info->width && s->Inside(pos.row, pos.col + i); ++i)
      s->Cell(pos.row, pos.col + i) = static_cast<uint16_t>(s->attr << 8 | ' ');
    return 1;
  }
  // Nothing to do per move: Write and Osc ask libvterm for the position when the BIOS cursor has
  // to be right.
  static int MoveCursor(VTermPos, VTermPos, int, void*) { return 1; }
  // Returning 1 tells libvterm the scroll is done; with 0 it would go on to build the scroll from
  // MoveRect and Erase.
  static int ScrollRect(VTermRect rect, int down, int right, void* user) {
    Self(user)->Scroll(rect, down, right);
    return 1;
  }
  static int MoveRect(VTermRect dest, VTermRect src, void* user) {
    Self(user)->Move(dest, src);
    return 1;
  }
  static int Erase(VTermRect rect, int, void* user) {
    Impl* s = Self(user);
    s->Fill(rect, s->Blank());
    return 1;
  }
  // Runs during vterm_state_reset, so the state pointer must already be set by then.
  static int InitPen(void* user) {
    Impl* s = Self(user);
    vterm_state_get_default_colors(s->state, &s->fg, &s->bg);
    s->bold = s->blink = s->reverse = false;
    s->UpdateAttr();
    return 1;
  }
  // Attributes with no counterpart here, such as underline and italic, are accepted without
  // touching the pen.
  static int SetPenAttr(VTermAttr a, VTermValue* val, void* user) {
    Impl* s = Self(user);
    switch (a) {
      case VTERM_ATTR_BOLD:
        s->bold = val->boolean;
        break;
      case VTERM_ATTR_BLINK:
        s->blink = val->boolean;
        break;
      case VTERM_ATTR_REVERSE:
        s->reverse = val->boolean;
        break;
      case VTERM_ATTR_FOREGROUND:
        s->fg = val->color;
        break;
      case VTERM_ATTR_BACKGROUND:
        s->bg = val->color;
        break;
      default:
        return 1;
    }
    s->UpdateAttr();
    return 1;
  }
  static int SetTermProp(VTermProp prop, VTermValue* val, void* user) {
    Impl* s = Self(user);
    switch (prop) {
      case VTERM_PROP_ALTSCREEN:
        s->SetAltScreen(val->boolean);
        break;
      case VTERM_PROP_CURSORVISIBLE:
        s->SetCursorVisible(val->boolean);
        break;
      case VTERM_PROP_CURSORSHAPE:
        // Setting a shape while hidden would overwrite the start line's off bit and make the
        // cursor appear.
        if (!s->cursorHidden) {
          if (val->number == VTERM_PROP_CURSORSHAPE_BLOCK)
            bios::SetCursorShape(0, 7);
          else
            bios::SetCursorShape(6, 7);
        }
        break;
      case VTERM_PROP_MOUSE:
        // 0 means no mouse reports; Mouse and WantsMouse test for that.
        s->mouseMode = val->number;
        break;
      default:
        break;
    }
    return 1;
  }
  static int Bell(void*) { return 1; }
  static int ResizeCb(int, int, VTermPos*, void*) { return 1; }
  // Called for the OSC sequences libvterm does not recognise. Returns 0 for one without the
  // marker's prefix, and 1 for the marker.
  static int Osc(const char* command, size_t length, void* user) {
    // OSC 7711;kril-sync;<n>
    std::string_view text(command, length);
    std::string prefix = std::to_string(kSyncOsc) + ";" + std::string(kSyncOscTag) + ";";
    if (text.substr(0, prefix.size()) != prefix) return 0;
    text.remove_prefix(prefix.size());
    uint32_t n = 0;
    // The number is read digit by digit: "42" gives 4, then 4 * 10 + 2. A character that is not a
    // digit ends the handling without calling onSync; an empty number counts as 0.
    for (char c : text) {
      if (c < '0' || c > '9') return 1;
      n = n * 10 + static_cast<uint32_t>(c - '0');
    }
    // The program that asked reads the BIOS cursor next: it must stand where the output
    // before the marker left it, not where the previous chunk of output ended.
    Impl& self = *Self(user);
    VTermPos pos;
    vterm_state_get_cursorpos(self.state, &pos);
    // The position is recorded as well as set, so that the next Write does not take this move for
    // someone else's. Both happen before onSync, which may let the waiting program go on.
    self.cursorRow = std::clamp(pos.row, 0, self.rows - 1);
    self.cursorColumn = std::clamp(pos.col, 0, self.columns - 1);
    bios::SetCursorPos(self.cursorRow, self.cursorColumn);
    if (self.onSync) self.onSync(n);
    return 1;
  }
  static void Output(const char* s, size_t len, void* user) {
    if (Self(user)->toPty) Self(user)->toPty(std::string_view(s, len));
  }

  // The entries are positional and must follow the order of libvterm's struct. libvterm keeps a
  // pointer to the table, so it has to outlive vt, which static storage ensures. The same holds
  // for kFallbacks.
  static constexpr VTermStateCallbacks kCallbacks = {
      PutGlyph,   MoveCursor,  ScrollRect, MoveRect, Erase,   InitPen,
      SetPenAttr, SetTermProp, Bell,       ResizeCb, nullptr,
  };
  static constexpr VTermParserCallbacks kFallbacks = {
      nullptr, nullptr, nullptr, nullptr, Osc, nullptr, nullptr,
  };
};

PtyScreen::PtyScreen(int rows, int columns, std::function<void(std::string_view)> toPty,
                     std::function<void(uint32_t)> onSync)
    : impl_(std::make_unique<Impl>()) {
  // Impl lives on the heap, so the pointer registered with libvterm below stays valid for the
  // object's life.
  Impl& s = *impl_;
  s.rows = std::clamp(rows, 1, pc::kMaxTerminalRows);
  s.columns = std::clamp(columns, 1, pc::kMaxTerminalColumns);
  s.toPty = std::move(toPty);
  s.onSync = std::move(onSync);
  s.vt = vterm_new(s.rows, s.columns);
  // Program output is decoded as UTF-8, which gives PutGlyph whole code points to look up in
  // CP437.
  vterm_set_utf8(s.vt, 1);
  vterm_output_set_callback(s.vt, &Impl::Output, &s);
  s.state = vterm_obtain_state(s.vt);
  vterm_state_set_callbacks(s.state, &Impl::kCallbacks, &s);
  vterm_state_set_unrecognised_fallbacks(s.state, &Impl::kFallbacks, &s);
  // Bold then also turns palette colours 0 to 7 into 8 to 15 inside libvterm, which agrees with
  // the intensity bit UpdateAttr sets.
  vterm_state_set_bold_highbright(s.state, 1);
  // Must come last: the reset calls back into Impl, for instance InitPen, and needs the size, the
  // state and the callbacks in place.
  vterm_state_reset(s.state, 1);
}

PtyScreen::~PtyScreen() {
  vterm_free(impl_->vt);
}

void PtyScreen::Resize(int rows, int columns) {
  rows = std::clamp(rows, 1, pc::kMaxTerminalRows);
  columns = std::clamp(columns, 1, pc::kMaxTerminalColumns);
  if (rows == impl_->rows && columns == impl_->columns) return;
  // The new size is stored before libvterm hears of it, because callbacks made from vterm_set_size
  // compute cell addresses from columns.
  impl_->rows = rows;
  impl_->columns = columns;
  vterm_set_size(impl_->vt, rows, columns);
}

void PtyScreen::Write(std::string_view bytes) {
  Impl& s = *impl_;
  int row, column;
  bios::GetCursorPos(row, column);
  if (row != s.cursorRow || column != s.cursorColumn) {
    // Someone else (a system program) moved the cursor: continue from there. CUP.
    char cup[32];
    // BIOS positions are 0-based and CUP is 1-based: row 4, column 0 becomes ESC[5;1H. The minimum
    // keeps a cursor parked below or right of the screen on its last row or column.
    int n = std::snprintf(cup, sizeof cup, "\x1b[%d;%dH", std::min(row, s.rows - 1) + 1,
                          std::min(column, s.columns - 1) + 1);
    vterm_input_write(s.vt, cup, static_cast<size_t>(n));
  }
  // libvterm 0.1.4 copies parts of string sequences (OSC, DCS) with strncpy, which reads
  // past the end of the input until a NUL: hand it a copy that ends in NULs.
  s.input.assign(bytes);
  s.input.append(kInputSlack, '\0');
  // The length is that of the original bytes, so the NULs behind them are not parsed as input.
  vterm_input_write(s.vt, s.input.data(), bytes.size());
  VTermPos pos;
  vterm_state_get_cursorpos(s.state, &pos);
  pos.row = std::clamp(pos.row, 0, s.rows - 1);
  pos.col = std::clamp(pos.col, 0, s.columns - 1);
  s.cursorRow = pos.row;
  s.cursorColumn = pos.col;
  bios::SetCursorPos(pos.row, pos.col);
  // Comes after both cells and cursor are updated.
  pc::NotifyChanged();
}

// Repeats are encoded like presses; releases send nothing.
void PtyScreen::Key(const InputEvent& e) {
  if (e.type != InputEvent::kKey || e.action == InputEvent::kRelease) return;
  VTermModifier mod = static_cast<VTermModifier>(e.mods & VTERM_ALL_MODS_MASK);
  if (e.key < kFirstSpecial) {
    // Text reported by the terminal wins, as it already reflects layout and Shift. Without it the
    // letters a to z are upper-cased for Shift, so 'a' with kModShift sends 'A'; other characters
    // go as they are.
    char32_t c = e.text ? e.text : e.key;
    if (!e.text && (e.mods & kModShift) && c >= 'a' && c <= 'z') c = c - 'a' + 'A';
    vterm_keyboard_unichar(impl_->vt, c, mod);
    return;
  }
  VTermKey key = SpecialKey(e.key);
  if (key != VTERM_KEY_NONE) vterm_keyboard_key(impl_->vt, key, mod);
}

void PtyScreen::Mouse(const InputEvent& e) {
  Impl& s = *impl_;
  if (e.type != InputEvent::kMouse || s.mouseMode == 0) return;
  VTermModifier mod = static_cast<VTermModifier>(e.mods & VTERM_ALL_MODS_MASK);
  // The position goes first because vterm_mouse_button takes none and reports at the last one
  // given. For pure motion this call is the whole job.
  vterm_mouse_move(s.vt, e.row, e.column, mod);
  if (e.motion) return;
  // libvterm counts buttons from 1: left, middle, right give 1, 2, 3 and the wheel gives 4 and 5.
  // The final 3 also catches "no button", so the next line tests e.button, not the result.
  int button = e.button == 64 ? 4 : e.button == 65 ? 5 : e.button == 0 ? 1 : e.button == 1 ? 2 : 3;
  if (e.button == 3) return;
  vterm_mouse_button(s.vt, button, e.action != InputEvent::kRelease, mod);
}

// libvterm sends the brackets just when the program has switched on bracketed paste.
void PtyScreen::Paste(bool begin) {
  if (begin)
    vterm_keyboard_start_paste(impl_->vt);
  else
    vterm_keyboard_end_paste(impl_->vt);
}

bool PtyScreen::WantsMouse() const {
  return impl_->mouseMode != 0;
}
bool PtyScreen::AltScreen() const {
  return impl_->altScreen;
}

}  // namespace host
