// Dialogs: focus, the default button, hot letters, input lines and their history lists,
// broadcasting buttons, message boxes.
#include "framework/message_box.h"
#include "tests/framework/app_fixture.h"

namespace framework_test {
namespace {

// None of these pointers owns anything: the desktop owns the dialog and the dialog owns its views,
// so all three die with Remove(dialog).
struct Form {
  fw::Dialog* dialog;
  fw::InputLine* input;
  fw::CheckBoxes* boxes;
};

// "Find"-like: an input line with history 7, two check boxes, OK (default) and Cancel.
Form MakeForm(TestApp& app) {
  auto d = std::make_unique<fw::Dialog>(fw::Rect(10, 2, 50, 14), "Form");
  Form f{};
  // The input line is made first because the label and the history button below both take its
  // pointer. The 20 is the maximum length that InputLineEditing checks.
  f.input = d->Add(std::make_unique<fw::InputLine>(fw::Rect(3, 3, 30, 4), 20));
  d->Add(std::make_unique<fw::Label>(fw::Rect(2, 2, 12, 3), "~T~ext", f.input));
  d->Add(std::make_unique<fw::History>(fw::Rect(30, 3, 33, 4), f.input, 7));
  f.boxes = d->Add(std::make_unique<fw::CheckBoxes>(fw::Rect(3, 5, 30, 7),
                                                    std::vector<std::string>{"~C~ase", "~W~hole"}));
  d->Add(std::make_unique<fw::Button>(fw::Rect(5, 9, 15, 11), "O~K~", fw::cm::kOK, fw::kBfDefault));
  d->Add(std::make_unique<fw::Button>(fw::Rect(17, 9, 27, 11), "~Q~uit", fw::cm::kCancel,
                                      fw::kBfNormal));
  // Without this the first typed key would not be sure to land in the input line, as the tests
  // expect.
  f.input->Select();
  f.dialog = app.desktop->Add(std::move(d));
  return f;
}

// Gives the command that ended the dialog, or -1 when the script ran out with the dialog still
// open. The dialog stays on the desktop either way, so a test can read its views afterwards and
// must remove it itself if it needs to.
int Exec(TestApp& app, fw::Dialog* d) {
  try {
    return app.ExecView(d);
  } catch (const hl::ScriptEnded&) {
    return -1;
  }
}

TEST_F(AppTest, DialogKeys) {
  struct Case {
    const char* name;
    std::vector<uint16_t> keys;
    int result;
    const char* text;
    uint32_t boxes;
  };
  // `boxes` is a bit mask: Case is bit 0 and Whole is bit 1. In the Tab case, Space sets 1, Down
  // moves to Whole and the second Space adds 2, giving 3. A result of -1 means that no key closed
  // the dialog.
  const Case cases[] = {
      {"Enter presses the default button", {0x1E61, kb::kEnter}, fw::cm::kOK, "a", 0},
      {"Esc cancels", {kb::kEsc}, fw::cm::kCancel, "", 0},
      {"Alt and a button's letter press it", {kb::AltCode('Q')}, fw::cm::kCancel, "", 0},
      {"a plain letter types in the input line", {0x1071 /* q */}, -1, "q", 0},
      {"Alt+C toggles the box, not a status key", {kb::kAltC, kb::AltCode('W')}, -1, "", 3},
      {"Tab to the boxes, Space, Down, Space", {kb::kTab, 0x3920, kb::kDown, 0x3920}, -1, "", 3},
      {"a plain letter acts outside the input line",
       {kb::kTab, 0x1071 /* q */},
       fw::cm::kCancel,
       "",
       0},
      {"Alt and a label's letter focus its input",
       {kb::kTab, kb::AltCode('T'), 0x1E61},
       -1,
       "a",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hl::Start();
    TestApp app;
    app.Init();
    Form f = MakeForm(app);
    // All keys are queued before the dialog runs; none is handled until Exec starts the loop.
    for (uint16_t k : c.keys) Key(k);
    EXPECT_EQ(Exec(app, f.dialog), c.result);
    EXPECT_EQ(f.input->data, c.text);
    EXPECT_EQ(f.boxes->value, c.boxes);
    // Alt+C is also a status key for command 203. An empty list shows that the dialog took the key
    // first.
    EXPECT_TRUE(app.commands.empty());
  }
}

TEST_F(AppTest, InputLineEditing) {
  struct Case {
    std::string start;
    std::vector<uint16_t> keys;
    std::string result;
  };
  // In the third case Home drops the selection, Del leaves "ld", Right steps past the "l" and the
  // "a" goes in there: "lad". The last case types twenty times "a" and then a "b", which finds no
  // room.
  const Case cases[] = {
      {"old", {0x1E61}, "a"},               // typing replaces the selected text
      {"old", {kb::kEnd, 0x1E61}, "olda"},  // a key that moves keeps it
      {"old", {kb::kHome, kb::kDel, kb::kRight, 0x1E61}, "lad"},
      {"old", {kb::kEnd, kb::kBack, kb::kBack}, "o"},
      {"",
       {0x1E61, 0x1E61, 0x1E61, 0x1E61, 0x1E61, 0x1E61, 0x1E61, 0x1E61, 0x1E61, 0x1E61, 0x1E61,
        0x1E61, 0x1E61, 0x1E61, 0x1E61, 0x1E61, 0x1E61, 0x1E61, 0x1E61, 0x1E61, 0x3062},
       std::string(20, 'a')},  // the maximum length holds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    hl::Start();
    TestApp app;
    app.Init();
    Form f = MakeForm(app);
    // SetData leaves the new text selected, which is why a letter typed first replaces it whole.
    f.input->SetData(c.start);
    for (uint16_t k : c.keys) Key(k);
    Exec(app, f.dialog);
    EXPECT_EQ(f.input->data, c.result);
  }
}

TEST_F(AppTest, HistoryListsRememberAcceptedTexts) {
  // The history lists outlive a TestApp, so texts accepted under id 7 by an earlier test in the
  // same process would otherwise turn up here.
  fw::history::ClearAll();
  TestApp app;
  app.Init();
  for (const char* text : {"first", "second"}) {
    Form f = MakeForm(app);
    hl::Text(text);
    Key(kb::kEnter);
    EXPECT_EQ(Exec(app, f.dialog), fw::cm::kOK);
    app.desktop->Remove(f.dialog);
  }
  Form cancelled = MakeForm(app);
  hl::Text("third");
  Key(kb::kEsc);
  Exec(app, cancelled.dialog);
  app.desktop->Remove(cancelled.dialog);
  // List gives the oldest text first, the reverse of the order in the opened list. The cancelled
  // "third" is in neither.
  EXPECT_EQ(fw::history::List(7), (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(fw::history::List(8).empty());

  // Down opens the list, most recent first; Enter puts the text into the line.
  Form f = MakeForm(app);
  // The first Down opens the list on "second", the next one moves to "first". The script then ends
  // with the dialog still open, so nothing is accepted and "second" remains the most recent for
  // the click below.
  Key(kb::kDown);
  Key(kb::kDown);
  Key(kb::kEnter);
  Exec(app, f.dialog);
  EXPECT_EQ(f.input->data, "first");
  app.desktop->Remove(f.dialog);

  // A click on the history button does the same.
  Form g = MakeForm(app);
  // The history button starts at (30,3) in a dialog at (10,2), so it covers screen columns 41 to
  // 43 of row 7; this hits the middle one. The Enter that follows takes the top entry.
  Click(42, 7);
  hl::Key(0x0D, 0x1C);
  Exec(app, g.dialog);
  EXPECT_EQ(g.input->data, "second");
}

// A display that takes the broadcasts of its dialog's buttons, as a calculator's does.
class Display : public fw::View {
 public:
  explicit Display(const fw::Rect& r) : fw::View(r) {
    options |= fw::kOfSelectable;
    // Broadcasts must be added to the mask for the view to be sent any.
    eventMask |= fw::kEvBroadcast;
  }
  void HandleEvent(fw::Event& event) override {
    fw::View::HandleEvent(event);
    if (event.what == fw::kEvBroadcast && event.command == 100) {
      // The cast holds because 100 is broadcast only by the buttons of this dialog, which pass
      // themselves in `info`. They share the one command, so the title is what tells them apart.
      got += static_cast<fw::Button*>(event.info)->title;
      event.Clear();
    }
  }
  std::string got;
};

TEST_F(AppTest, BroadcastButtonsLeaveTheFocusOnTheDisplay) {
  TestApp app;
  app.Init();
  auto d = std::make_unique<fw::Dialog>(fw::Rect(4, 2, 28, 17), "Calc");
  d->options |= fw::kOfFirstClick;
  auto* display = d->Add(std::make_unique<Display>(fw::Rect(3, 2, 21, 3)));
  for (int i = 0; i < 20; ++i) {
    int x = (i % 4) * 5 + 2, y = (i / 4) * 2 + 4;
    auto b = std::make_unique<fw::Button>(fw::Rect(x, y, x + 5, y + 2),
                                          std::string(1, static_cast<char>('A' + i)), 100,
                                          fw::kBfBroadcast);
    // A button that cannot be selected leaves `current` on the display when it is clicked, which
    // the test checks at the end.
    b->options &= ~fw::kOfSelectable;
    d->Add(std::move(b));
  }
  fw::Dialog* shown = app.desktop->Add(std::move(d));
  // Button 0 at dialog (2,4): screen column 7, row 8; button 5 at (7,6): column 12, row 10.
  Click(7, 8);
  Click(12, 10);
  Run(app);
  EXPECT_EQ(display->got, "AF");
  EXPECT_EQ(shown->current, display);
  EXPECT_TRUE(app.commands.empty());
}

TEST_F(AppTest, MessageBoxTitlesAndButtons) {
  struct Case {
    uint16_t flags;
    const char* title;
    const char* key;
    int result;
  };
  const Case cases[] = {
      {fw::kMfError | fw::kMfOKButton, " Error ", "\r", fw::cm::kOK},
      {fw::kMfInformation | fw::kMfYesNoCancel, " Information ", "n", fw::cm::kNo},
      {fw::kMfInformation | fw::kMfYesNoCancel, " Information ", "\x1b", fw::cm::kCancel},
      {fw::kMfInformation | fw::kMfYesNoCancel, " Information ", "\r", fw::cm::kYes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    hl::Start();
    TestApp app;
    app.Init();
    int seen = 0;
    // MessageBox does not return until it is answered, so the box can be looked at only from the
    // idle hook while it is open.
    app.onIdle = [&] {
      if (OnScreen(c.title) && OnScreen("Some text")) seen = 1;
    };
    // Gives the loop idle time with the box on screen before the answering key arrives.
    hl::Wait(50);
    hl::Text(c.key);
    // There is no catch for ScriptEnded here: a key that fails to close the box lets the exception
    // out and fails the test.
    EXPECT_EQ(fw::MessageBox("Some text", c.flags), c.result);
    EXPECT_EQ(seen, 1);
  }
}

}  // namespace
}  // namespace framework_test
