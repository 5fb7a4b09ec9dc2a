// The menu bar and the status line, by keys and by mouse.
#include "tests/framework/app_fixture.h"

namespace framework_test {
namespace {

TEST_F(AppTest, MenusByKeyboard) {
  struct Case {
    const char* name;
    std::vector<uint16_t> keys;
    std::vector<int> commands;
  };
  // F10 opens File with New selected. In the Up case the first Up wraps to Exit and the second
  // skips the separator to Open, hence 201. Right opens Windows on Tile, so one Down reaches Zoom.
  // In the Esc case the open menu uses the key, although Esc is also bound to Exit.
  const Case cases[] = {
      {"F10 Enter takes the first item", {kb::kF10, kb::kEnter}, {200}},
      {"Down skips nothing before the separator", {kb::kF10, kb::kDown, kb::kEnter}, {201}},
      {"Up wraps over the separator to Exit", {kb::kF10, kb::kUp, kb::kUp, kb::kEnter}, {201}},
      {"Right moves to the next menu",
       {kb::kF10, kb::kRight, kb::kDown, kb::kEnter},
       {fw::cm::kZoom}},
      {"Alt and a hot letter open a menu",
       {kb::AltCode('W'), kb::kDown, kb::kEnter},
       {fw::cm::kZoom}},
      {"a hot letter chooses an item", {kb::AltCode('F'), 0x186F /* o */}, {201}},
      {"Esc closes without a command", {kb::kF10, kb::kEsc}, {}},
      {"an item's key works with the menus closed", {kb::kF3}, {201}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hl::Start();
    TestApp app;
    app.Init();
    for (uint16_t k : c.keys) Key(k);
    Run(app);
    EXPECT_EQ(app.commands, c.commands);
  }
}

TEST_F(AppTest, OpenMenuShowsItemsKeyTextsAndSeparators) {
  TestApp app;
  app.Init();
  Key(kb::kF10);
  Run(app);
  // The script ends with the menu still open, so its last drawing can be read. The box is 15
  // columns wide: two borders around 13 cells, just enough for " Open...  F3 ". Row 6, Exit, is
  // not compared.
  EXPECT_EQ(hl::RowText(2, 1, 15), "\xDA" + std::string(13, '\xC4') + "\xBF");
  EXPECT_EQ(hl::RowText(3, 1, 15), "\xB3 New         \xB3");
  EXPECT_EQ(hl::RowText(4, 1, 15), "\xB3 Open...  F3 \xB3");
  EXPECT_EQ(hl::RowText(5, 1, 15), "\xC3" + std::string(13, '\xC4') + "\xB4");
  EXPECT_EQ(hl::RowText(7, 1, 15), "\xC0" + std::string(13, '\xC4') + "\xD9");
  // The selected item is lit, its hot letter in a colour of its own.
  EXPECT_NE(hl::Attr(4, 3), hl::Attr(4, 4));
  // Column 3 holds the hot letters and column 4 the letters after them. New on row 3 is selected
  // and Open on row 4 is not, so both kinds of letter must differ between the rows.
  EXPECT_NE(hl::Attr(3, 3), hl::Attr(4, 3));
  EXPECT_NE(hl::Attr(3, 4), hl::Attr(4, 4));
}

TEST_F(AppTest, MenusByMouse) {
  struct Case {
    const char* name;
    std::function<void()> script;
    std::vector<int> commands;
  };
  // With File open, New is on row 3, Open on row 4 and the separator on row 5; in Windows, Tile is
  // on row 3 and Zoom on row 4. In the last case the Enter after the separator click still picks
  // New, giving 200.
  const Case cases[] = {
      {"click a title, click an item",
       [] {
         Click(3, 1);
         Click(4, 4);
       },
       {201}},
      {"press on a title, drag to an item, let go",
       [] {
         hl::Mouse(9, 1, 1);
         hl::Mouse(9, 3, 1);
         hl::Mouse(9, 4, 1);
         // Letting go over Zoom is what chooses it; the moves with the button held only carry the
         // selection along.
         hl::Mouse(9, 4, 0);
       },
       {fw::cm::kZoom}},
      {"a click elsewhere closes the menu",
       [] {
         Click(3, 1);
         Click(60, 15);
       },
       {}},
      {"a click on a separator chooses nothing; the menu stays for the keys",
       [] {
         Click(3, 1);
         Click(4, 5);
         hl::Key(0x0D, 0x1C);
       },
       {200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hl::Start();
    TestApp app;
    app.Init();
    c.script();
    Run(app);
    EXPECT_EQ(app.commands, c.commands);
  }
}

TEST_F(AppTest, StatusLineKeysAndClicks) {
  TestApp app;
  app.Init();
  Key(kb::kF2);
  Key(kb::kAltC);
  Click(13, 25);  // on "Alt+C Clip"
  Click(70, 25);  // on nothing
  Run(app);
  // F2 gives 202, while Alt+C and the click on its text each give 203. Column 13 lies inside
  // "Alt+C", which covers columns 11 to 15. The click on the blank part adds nothing.
  EXPECT_EQ(app.commands, (std::vector<int>{202, 203, 203}));
  EXPECT_EQ(hl::RowText(25, 1, 22), " F2 Save  Alt+C Clip  ");
}

// A view that takes every key, as a calculator's display does.
class KeyEater : public fw::View {
 public:
  explicit KeyEater(const fw::Rect& r) : fw::View(r) { options |= fw::kOfSelectable; }
  // Clearing each key stops it here. A key missing from `keys` was therefore taken before it came
  // to this view.
  void HandleEvent(fw::Event& event) override {
    fw::View::HandleEvent(event);
    if (event.what == fw::kEvKeyDown) {
      keys.push_back(event.keyCode);
      event.Clear();
    }
  }
  std::vector<uint16_t> keys;
};

TEST_F(AppTest, StatusKeysAndMenuLettersComeBeforeAViewThatTakesEveryKey) {
  TestApp app;
  app.Init();
  auto w = std::make_unique<fw::Window>(fw::Rect(0, 0, 30, 10), "Eater", 0);
  auto* eater = w->Add(std::make_unique<KeyEater>(fw::Rect(1, 1, 29, 9)));
  app.desktop->Add(std::move(w));
  Key(kb::kF2);           // a status key
  Key(kb::AltCode('F'));  // a menu's hot letter
  Key(kb::kEnter);        // chooses New in the open menu
  Key(kb::kF3);           // an item's key: the view takes it
  Key(kb::kEsc);          // so does Esc, the Exit item's key
  Run(app);
  // F3 would give 201 if the menu bar saw it, as it does in MenusByKeyboard, but the focused view
  // comes before the keys of menu items. Enter is missing from the eater's keys because the open
  // menu took it.
  EXPECT_EQ(app.commands, (std::vector<int>{202, 200}));
  EXPECT_EQ(eater->keys, (std::vector<uint16_t>{kb::kF3, kb::kEsc}));
}

TEST_F(AppTest, HiddenStatusKeyQuits) {
  TestApp app;
  app.Init();
  Key(kb::kAltX);
  // Called directly and not through the Run helper, which swallows ScriptEnded: if Alt+X did not
  // quit, the exception would escape and fail the test.
  app.Run();  // returns: Alt+X is bound without being shown
  SUCCEED();
}

}  // namespace
}  // namespace framework_test
