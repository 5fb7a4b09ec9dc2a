// Windows on the desktop: stepping, closing, zooming, tiling, cascading, moving and
// sizing by mouse and keys; mouse auto-repeat.
#include "tests/framework/app_fixture.h"

namespace framework_test {
namespace {

// `current` may be null or something other than a window; the dynamic_cast gives null for both and
// the result is an empty string.
std::string Front(TestApp& app) {
  auto* w = dynamic_cast<fw::Window*>(app.desktop->current);
  return w ? w->title : "";
}

TEST_F(AppTest, NextPreviousAndClose) {
  struct Case {
    const char* name;
    std::vector<uint16_t> keys;
    const char* front;
    size_t windows;
  };
  // The window added last is in front, so the order from the front is C, B, A. F6 goes one back to
  // B, and a third F6 returns to C. Shift+F6 goes the other way round, straight to A.
  const Case cases[] = {
      {"F6 steps to the next window", {kb::kF6}, "B", 3},
      {"F6 three times comes round", {kb::kF6, kb::kF6, kb::kF6}, "C", 3},
      {"Shift+F6 steps back", {kb::kShiftF6}, "A", 3},
      {"F6 then Shift+F6 returns", {kb::kF6, kb::kShiftF6}, "C", 3},
      {"Alt+F3 closes the front window", {kb::kAltF3}, "B", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hl::Start();
    TestApp app;
    app.Init();
    AddWindow(app, fw::Rect(0, 0, 30, 10), "A");
    AddWindow(app, fw::Rect(5, 3, 35, 13), "B");
    AddWindow(app, fw::Rect(10, 6, 40, 16), "C");
    for (uint16_t k : c.keys) Key(k);
    Run(app);
    EXPECT_EQ(Front(app), c.front);
    EXPECT_EQ(app.desktop->Windows().size(), c.windows);
    // The frame draws a title with a space on either side, so the spaces keep a single letter from
    // matching text elsewhere.
    EXPECT_TRUE(OnScreen(std::string(" ") + c.front + " "));
  }
}

TEST_F(AppTest, FrameShowsTitleAndMarksOfTheActiveWindow) {
  TestApp app;
  app.Init();
  AddWindow(app, fw::Rect(0, 0, 20, 8), "Back");
  AddWindow(app, fw::Rect(30, 0, 50, 8), "Front");
  Run(app);
  // Active: double lines with the close and zoom marks; passive: single lines, no marks.
  EXPECT_EQ(hl::RowText(2, 31, 20), "\xC9\xCD[\xFE]\xCD Front \xCD\xCD[\x18]\xCD\xBB");
  EXPECT_EQ(hl::RowText(2, 1, 20),
            "\xDA" + std::string(6, '\xC4') + " Back " + std::string(6, '\xC4') + "\xBF");
  // The lower right corner of the active window, at desktop cells (48,7) and (49,7). It is drawn
  // with single lines although the rest of the frame is double.
  EXPECT_EQ(hl::RowText(9, 49, 2), "\xC4\xD9");
}

// A zoomed window is 80 by 23 because the menu bar and the status line take two of the 25 rows. On
// B's title row the close mark is at column 24 and the zoom mark at column 47. Click(3, 3) falls
// on A, outside B.
TEST_F(AppTest, MouseSelectsMovesSizesZoomsAndCloses) {
  struct Case {
    const char* name;
    std::function<void()> script;
    fw::Rect front;  // bounds of the front window afterwards (desktop cells)
    const char* title;
    size_t windows;
  };
  // Window B lies at (20,5)-(50,15): its title row is screen row 7, columns 21 to 50.
  const Case cases[] = {
      {"a click on a back window brings it forward", [] { Click(3, 3); }, fw::Rect(0, 0, 30, 10),
       "A", 2},
      {"dragging the title moves",
       [] {
         // The pointer goes 5 columns right and 2 rows down, and all four edges follow:
         // (20,5)-(50,15) becomes (25,7)-(55,17).
         hl::Mouse(30, 7, 1);
         hl::Mouse(35, 9, 1);
         hl::Mouse(35, 9, 0);
       },
       fw::Rect(25, 7, 55, 17), "B", 2},
      {"dragging the corner sizes",
       [] {
         // B's last cell is (49,14) on the desktop, which is column 50, row 16 on the screen. Only
         // the right and bottom edges move, by 5 and 2.
         hl::Mouse(50, 16, 1);
         hl::Mouse(55, 18, 1);
         hl::Mouse(55, 18, 0);
       },
       fw::Rect(20, 5, 55, 17), "B", 2},
      {"the zoom mark zooms", [] { Click(47, 7); }, fw::Rect(0, 0, 80, 23), "B", 2},
      {"a double click on the title zooms",
       [] {
         // No Wait stands between the two clicks, so they count as a double click.
         Click(30, 7);
         Click(30, 7);
       },
       fw::Rect(0, 0, 80, 23), "B", 2},
      {"the close mark closes", [] { Click(24, 7); }, fw::Rect(0, 0, 30, 10), "A", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hl::Start();
    TestApp app;
    app.Init();
    AddWindow(app, fw::Rect(0, 0, 30, 10), "A");
    AddWindow(app, fw::Rect(20, 5, 50, 15), "B");
    c.script();
    Run(app);
    EXPECT_EQ(Front(app), c.title);
    EXPECT_EQ(app.desktop->current->Bounds(), c.front);
    EXPECT_EQ(app.desktop->Windows().size(), c.windows);
  }
}

TEST_F(AppTest, KeysZoomTileCascadeAndSizeMove) {
  struct Case {
    const char* name;
    std::vector<uint16_t> keys;
    std::vector<uint8_t> shift;  // shift flags for each key
    fw::Rect a, b;
  };
  const fw::Rect a0(0, 0, 30, 10), b0(20, 5, 50, 15);
  // Tile is the first item of the Windows menu, so Enter takes it; the front window B gets the
  // left half. After Ctrl+F5, two Rights and a Down shift B by 2 and 1 to (22,6)-(52,16). With
  // shift flag 2, one Right and one Down move only its far edges, to 51 and 16.
  const Case cases[] = {
      {"F5 zooms the front window", {kb::kF5}, {0}, a0, fw::Rect(0, 0, 80, 23)},
      {"F5 twice restores it", {kb::kF5, kb::kF5}, {0, 0}, a0, b0},
      {"tile puts them side by side",
       {kb::AltCode('W'), kb::kEnter},
       {0, 0},
       fw::Rect(40, 0, 80, 23),
       fw::Rect(0, 0, 40, 23)},
      {"Ctrl+F5 and arrows move",
       {kb::kCtrlF5, kb::kRight, kb::kRight, kb::kDown, kb::kEnter},
       {0, 0, 0, 0, 0},
       a0,
       fw::Rect(22, 6, 52, 16)},
      {"Shift and arrows size",
       {kb::kCtrlF5, kb::kRight, kb::kDown, kb::kEnter},
       {0, 2, 2, 0},
       a0,
       fw::Rect(20, 5, 51, 16)},
      {"Esc puts it back", {kb::kCtrlF5, kb::kRight, kb::kEsc}, {0, 0, 0}, a0, b0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hl::Start();
    TestApp app;
    app.Init();
    fw::Window* a = AddWindow(app, a0, "A");
    fw::Window* b = AddWindow(app, b0, "B");
    // `shift` is read with the index of `keys`, so each case needs both lists of the same length.
    for (size_t i = 0; i < c.keys.size(); ++i) {
      hl::Shift(c.shift[i]);
      Key(c.keys[i]);
      hl::Wait(20);
    }
    // Ends the script with no shift flag set.
    hl::Shift(0);
    Run(app);
    EXPECT_EQ(a->Bounds(), c.a);
    EXPECT_EQ(b->Bounds(), c.b);
  }
}

TEST_F(AppTest, CascadeStaggersTheWindows) {
  TestApp app;
  app.Init();
  fw::Window* a = AddWindow(app, fw::Rect(0, 0, 30, 10), "A");
  fw::Window* b = AddWindow(app, fw::Rect(20, 5, 50, 15), "B");
  // No menu item or key of TestApp gives kCascade, so the command is put in the queue by hand.
  fw::Event e;
  e.what = fw::kEvCommand;
  e.command = fw::cm::kCascade;
  app.PutEvent(e);
  Run(app);
  // A, at the back, fills the whole desktop. B starts one cell further right and down but keeps
  // the same lower right corner, so it is smaller.
  EXPECT_EQ(a->Bounds(), fw::Rect(0, 0, 80, 23));
  EXPECT_EQ(b->Bounds(), fw::Rect(1, 1, 80, 23));
}

// A view that counts the mouse events it gets while a button is held on it.
class Repeater : public fw::View {
 public:
  explicit Repeater(const fw::Rect& r) : fw::View(r) {
    options |= fw::kOfSelectable;
    // Repeats must be added to the mask, or the view would not be sent them.
    eventMask |= fw::kEvMouseAuto;
  }
  void HandleEvent(fw::Event& event) override {
    // Counting comes before the base handler, so the counts do not depend on what that handler
    // leaves of the event.
    if (event.what == fw::kEvMouseDown) ++downs;
    if (event.what == fw::kEvMouseAuto) ++autos;
    fw::View::HandleEvent(event);
    event.Clear();
  }
  int downs = 0, autos = 0;
};

TEST_F(AppTest, HeldButtonRepeats) {
  TestApp app;
  app.Init();
  fw::Window* w = AddWindow(app, fw::Rect(0, 0, 30, 10), "A");
  // The view covers screen columns 2 to 10 on rows 3 and 4, so the press at (3, 3) is on it.
  auto* r = w->Add(std::make_unique<Repeater>(fw::Rect(1, 1, 10, 3)));
  hl::Mouse(3, 3, 1);
  hl::Wait(1000);  // 400 ms before the first repeat, then one each 50 ms
  hl::Mouse(3, 3, 0);
  // Repeats going on after the release would add up to ten more in this time and break the upper
  // limit below.
  hl::Wait(500);
  Run(app);
  EXPECT_EQ(r->downs, 1);
  // Repeats at 400, 450 and so on up to 1000 ms make 13 at most; the lower limit leaves room for a
  // few lost to timing.
  EXPECT_GE(r->autos, 10);
  EXPECT_LE(r->autos, 13);
}

}  // namespace
}  // namespace framework_test
