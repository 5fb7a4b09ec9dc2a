/*
 * Keeps a running calculation in a display view fed from two sources, typed characters and button
 * broadcasts, which both end in CalcKey. The shown number and sign are the current value, operand
 * and op hold the waiting left side, and status tells whether the next digit begins a new number.
 * An operator key first carries out the waiting operation, then stores itself and the displayed
 * result, so input is worked out strictly from left to right.
 */
#include "editor/calculator.h"

#include <memory>

#include "framework/desktop.h"

namespace kriledit {

namespace {

// Esc and the left arrow share code 27, so the arrow button deletes a character through the Esc
// case of CalcKey.
constexpr uint8_t kBackspace = 8, kEsc = 27, kCr = 13, kPlusMinus = 241, kLeftArrow = 27;
// The dialog's input-line colour.
constexpr char kDisplayPalette[] = "\x13";

constexpr int kResultDecimals = 10;
// Longer fixed-point texts are magnitudes of 10^15 and more, beyond the display.
constexpr size_t kMaxResultText = 26;

// Four titles to a row, top to bottom. Each character is also the key its button sends to CalcKey,
// so a new title needs a case there.
const char kTitles[20] = {'C', static_cast<char>(kLeftArrow),
                          '%', static_cast<char>(kPlusMinus),
                          '7', '8',
                          '9', '/',
                          '4', '5',
                          '6', '*',
                          '1', '2',
                          '3', '-',
                          '0', '.',
                          '=', '+'};

}  // namespace

// --- CalculatorDisplay ----------------------------------------------------------------

CalculatorDisplay::CalculatorDisplay(const fw::Rect& bounds) : fw::View(bounds) {
  options |= fw::kOfSelectable;
  eventMask = fw::kEvKeyDown | fw::kEvBroadcast;
  Reset();
}

fw::Palette CalculatorDisplay::GetPalette() const {
  return fw::Palette(kDisplayPalette, 1);
}

// operand keeps its old value, but with op '=' nothing reads it before the next operator key
// overwrites it.
void CalculatorDisplay::Reset() {
  status = kNewEntry;
  number = "0";
  sign = ' ';
  op = '=';
}

// Only the first key of an entry clears the display. This also drops the sign of the previous
// result, so a sign key counts for a new number only after its first digit.
void CalculatorDisplay::StartTyping() {
  if (status != kNewEntry) return;
  status = kEntering;
  number = "0";
  sign = ' ';
}

void CalculatorDisplay::ShowError() {
  status = kErrorShown;
  number = "Error";
  sign = ' ';
}

void CalculatorDisplay::ShowResult(const Real48& value) {
  std::string text = value.Fixed(kResultDecimals);
  sign = ' ';
  if (!text.empty() && text[0] == '-') {
    text.erase(0, 1);
    sign = '-';
  }
  if (text.size() > kMaxResultText) {
    ShowError();
    return;
  }
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  number = text.substr(0, kMaxDigits);
}

Real48 CalculatorDisplay::Value() const {
  // "Error" reads as zero, as a failed conversion of the display does.
  Real48 value;
  if (!Real48::Parse(std::string(1, sign) + number, value)) return Real48();
  return value;
}

void CalculatorDisplay::CalcKey(uint8_t key) {
  if (key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 'a' + 'A');
  // While "Error" is shown, every key except C becomes a blank, which matches no case.
  if (status == kErrorShown && key != 'C') key = ' ';
  switch (key) {
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
      StartTyping();
      if (number == "0") number.clear();
      if (number.size() < kMaxDigits) number.push_back(static_cast<char>(key));
      break;
    case '.':
      StartTyping();
      if (number.find('.') == std::string::npos && number.size() < kMaxDigits)
        number.push_back('.');
      break;
    case kBackspace:
    case kEsc:
      StartTyping();
      if (number.size() <= 1)
        number = "0";
      else
        number.pop_back();
      break;
    case '_':
    case kPlusMinus:
      // This does not start an entry, so it can also negate a shown result, which the next
      // operator key then takes as operand.
      sign = sign == ' ' ? '-' : ' ';
      break;
    case '+':
    case '-':
    case '*':
    case '/':
    case '=':
    case '%':
    case kCr:
      // Without a new entry nothing is computed, so pressing + and then * merely replaces the
      // operator. status is set before the calculation because ShowError may have to change it to
      // kErrorShown.
      if (status == kEntering) {
        status = kNewEntry;
        Real48 r = Value();
        // After + or - the percentage is taken of operand: 200 + 10 % adds 20 and shows 220. After
        // * or / the entry is just divided by 100: 200 * 10 % shows 20.
        if (key == '%') {
          if (op == '+' || op == '-')
            r = operand * r / Real48::FromInt(100);
          else if (op == '*' || op == '/')
            r = r / Real48::FromInt(100);
        }
        switch (op) {
          case '+':
            ShowResult(operand + r);
            break;
          case '-':
            ShowResult(operand - r);
            break;
          case '*':
            ShowResult(operand * r);
            break;
          case '/':
            if (r.IsZero())
              ShowError();
            else
              ShowResult(operand / r);
            break;
          default:
            break;
        }
      }
      // For 2 + 3 * 4 =, the * shows 5 and the = shows 20. '=', '%' and Enter are stored as well,
      // but match no operation above, so the next entry stands as typed. operand is read back from
      // the display, so a chain goes on with the digits shown.
      op = key;
      operand = Value();
      break;
    case 'C':
      Reset();
      break;
    default:
      break;
  }
  DrawView();
}

std::string CalculatorDisplay::Text() const {
  std::string cells(kWidth, ' ');
  int end = kWidth - 2;  // the number's last character
  // A full 15-digit number starts in cell 2 and leaves cell 1 for its sign.
  int first = end - static_cast<int>(number.size()) + 1;
  for (size_t i = 0; i < number.size(); ++i)
    if (first + static_cast<int>(i) >= 0) cells[first + i] = number[i];
  if (first - 1 >= 0) cells[first - 1] = sign;
  return cells;
}

void CalculatorDisplay::Draw() {
  WriteStr(0, 0, Text(), GetColor(1));
}

void CalculatorDisplay::HandleEvent(fw::Event& event) {
  fw::View::HandleEvent(event);
  if (event.what == fw::kEvKeyDown) {
    uint8_t ch = event.CharCode();
    CalcKey(ch);
    // A key without a character changes nothing here; leaving it lets the menu and
    // status-line keys (F6, Alt+F3, Ctrl+F6, F10, Alt+X) reach the application, as they
    // would before any view saw them. Esc and Backspace have characters and stay here.
    if (ch != 0) ClearEvent(event);
  } else if (event.what == fw::kEvBroadcast && event.command == kCmCalcButton) {
    // info carries no type, so the sender is checked to be a button before its title is read.
    auto* button = dynamic_cast<fw::Button*>(static_cast<fw::View*>(event.info));
    if (!button) return;
    ClearEvent(event);
    if (!button->title.empty()) CalcKey(static_cast<uint8_t>(button->title[0]));
  }
}

// --- CalculatorDialog -----------------------------------------------------------------

CalculatorDialog::CalculatorDialog() : fw::Dialog(fw::Rect(5, 3, 29, 18), "Calculator") {
  // A click on a calculator behind another window presses the button at once.
  options |= fw::kOfFirstClick;
  for (int i = 0; i < 20; ++i) {
    // Button 13, the '2', is in column 1 of row 3: x = 7, y = 10.
    int x = i % 4 * 5 + 2, y = i / 4 * 2 + 4;
    auto button = std::make_unique<fw::Button>(
        fw::Rect(x, y, x + 5, y + 2), std::string(1, kTitles[i]), kCmCalcButton, fw::kBfBroadcast);
    // The keyboard focus stays on the display.
    button->options &= ~fw::kOfSelectable;
    Add(std::move(button));
  }
  display = Add(std::make_unique<CalculatorDisplay>(fw::Rect(3, 2, 21, 3)));
}

void OpenCalculator(fw::Desktop* desktop) {
  if (desktop) desktop->Add(std::make_unique<CalculatorDialog>());
}

}  // namespace kriledit
