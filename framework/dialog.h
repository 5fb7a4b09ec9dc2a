// Dialogs and their controls: buttons, labels, static text, check boxes, input lines with
// numbered history lists, list viewers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/window.h"

namespace fw {

// Declares the controls that fill a dialog; each is a view that draws itself and most override the
// shared HandleEvent. Dialog is a window that adds its own event handling, validity check and
// closing. Label, History and ListViewer reach another view through a plain pointer, held as an
// ordinary public field. ListViewer is abstract: a subclass supplies the row texts through
// GetText, and StringList does so from a vector of strings.
class Dialog : public Window {
 public:
  Dialog(const Rect& bounds, std::string title);
  void HandleEvent(Event& event) override;
  Palette GetPalette() const override;
  bool Valid(int command) override;
  void Close() override;
};

// Button flags.
enum : uint8_t { kBfNormal = 0, kBfDefault = 1, kBfBroadcast = 4 };

class Button : public View {
 public:
  Button(const Rect& bounds, std::string title, int command, uint8_t flags);
  void Draw() override;
  void HandleEvent(Event& event) override;
  virtual void Press();

  std::string title;
  int command;
  // The kBf values are separate bits and can be combined: kBfDefault | kBfBroadcast gives 5.
  uint8_t flags;

 private:
  bool down_ = false;
};

class StaticText : public View {
 public:
  StaticText(const Rect& bounds, std::string text);
  void Draw() override;
  Palette GetPalette() const override;
  std::string text;
};

class Label : public View {
 public:
  Label(const Rect& bounds, std::string text, View* link);
  void Draw() override;
  void HandleEvent(Event& event) override;
  Palette GetPalette() const override;
  std::string text;
  View* link;
};

class CheckBoxes : public View {
 public:
  CheckBoxes(const Rect& bounds, std::vector<std::string> items);
  void Draw() override;
  void HandleEvent(Event& event) override;
  Palette GetPalette() const override;
  // Bit number item of value holds the mark, so value 5 means items 0 and 2 are checked. The item
  // must be from 0 to 31, since a larger shift of a 32-bit value is undefined.
  bool Mark(int item) const { return value & (1u << item); }
  void Press(int item);

  std::vector<std::string> items;
  uint32_t value = 0;
  int sel = 0;
};

class InputLine : public View {
 public:
  InputLine(const Rect& bounds, int maxLen);
  void Draw() override;
  void HandleEvent(Event& event) override;
  void SetState(uint16_t flag, bool enable) override;
  Palette GetPalette() const override;
  void SetData(std::string text);
  void SelectAll(bool enable);

  std::string data;
  int maxLen;
  int curPos = 0, firstPos = 0, selStart = 0, selEnd = 0;

 private:
  void Insert(uint8_t ch);
  void DeleteSelection();
  void AdjustFirst();
};

// The numbered history lists: each id keeps its own texts, most recent last.
namespace history {
void Add(int id, const std::string& text);
const std::vector<std::string>& List(int id);
void ClearAll();
}  // namespace history

class History : public View {
 public:
  History(const Rect& bounds, InputLine* link, int historyId);
  void Draw() override;
  void HandleEvent(Event& event) override;
  Palette GetPalette() const override;
  void Open();  // the list of earlier texts; the chosen one goes into the input line

  InputLine* link;
  int historyId;
};

class ListViewer : public View {
 public:
  ListViewer(const Rect& bounds, ScrollBar* scrollBar);
  void Draw() override;
  void HandleEvent(Event& event) override;
  Palette GetPalette() const override;
  // A subclass has to provide this, or it can't be instantiated.
  virtual std::string GetText(int item, int width) const = 0;
  // The user moved to an item, or chose it (Enter, double click).
  virtual void FocusItem(int item);
  virtual void SelectItem(int item);
  void SetRange(int count);

  int range = 0, focused = 0, top = 0;
  ScrollBar* scrollBar;
};

class StringList : public ListViewer {
 public:
  StringList(const Rect& bounds, ScrollBar* scrollBar, std::vector<std::string> items)
      : ListViewer(bounds, scrollBar), items(std::move(items)) {
    // The base is built before the items member exists, so the range can be set only here in the
    // body. The parameter has been moved from by now; this-> picks the member, whose size is the
    // real count.
    SetRange(static_cast<int>(this->items.size()));
  }
  std::string GetText(int item, int width) const override;
  std::vector<std::string> items;
};

}  // namespace fw
