// A fresh headless PC and a freshly entered file manager state for each test: console
// initialised, mouse reset (when the options give one), default switches, empty panels.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "panels/line_editor.h"
#include "panels/panel.h"
#include "platform/pc/headless.h"
#include "state/config.h"
#include "state/error.h"

using namespace krilmain;

namespace headless = pc::headless;

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override { Begin({}); }
  void TearDown() override { headless::Stop(); }

  void Begin(const headless::Options& options) {
    headless::Stop();
    headless::Start(options);
    // The idle calls of reading the last scripted key pass; a loop that keeps waiting after
    // them ends with ScriptEnded.
    headless::Drain(4);
    InitConsole();
    if (MouseReset()) SetScreenMouseRange();
    Cfg = Config{};
    SnowCheck = GreyPalette = TickMarks = false;
    ClearError();
    ResetPanels();
    EditorUpperCase = true;
  }

  static uint16_t Cell(int column, int row) {
    return static_cast<uint16_t>(headless::Attr(column, row) << 8 | headless::Char(column, row));
  }
};
