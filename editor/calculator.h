// The desk calculator of the editor (command 102): a one-line display and twenty buttons
// in a dialog that stays open beside the editor windows. Values are 48-bit reals.
#pragma once

#include <cstdint>
#include <string>

#include "editor/real48.h"
#include "framework/dialog.h"

namespace fw {
class Desktop;
}

namespace kriledit {

// Broadcast by a calculator button inside its dialog; info is the button.
constexpr int kCmCalcButton = 100;

class CalculatorDisplay : public fw::View {
 public:
  enum Status : uint8_t { kNewEntry = 0, kEntering = 1, kErrorShown = 2 };
  static constexpr int kWidth = 18;
  static constexpr size_t kMaxDigits = 15;

  explicit CalculatorDisplay(const fw::Rect& bounds);
  void Draw() override;
  void HandleEvent(fw::Event& event) override;
  fw::Palette GetPalette() const override;

  // The whole behaviour of the calculator: one key, as typed or as a button's title.
  void CalcKey(uint8_t key);
  // The 18 cells as drawn: the number ending in the second-last cell, its sign before it.
  std::string Text() const;

  Status status = kNewEntry;
  std::string number;
  char sign = ' ';
  uint8_t op = '=';
  Real48 operand;

 private:
  void Reset();
  void StartTyping();
  void ShowError();
  void ShowResult(const Real48& value);
  Real48 Value() const;
};

class CalculatorDialog : public fw::Dialog {
 public:
  CalculatorDialog();
  CalculatorDisplay* display = nullptr;
};

// Creates a new calculator and inserts it into the desktop.
void OpenCalculator(fw::Desktop* desktop);

}  // namespace kriledit
