// The file dialog (a name with wildcards, the directory's files and subdirectories, a
// history of names) and the change-directory dialog, over the DOS file services.
#pragma once

#include <string>
#include <vector>

#include "framework/dialog.h"

namespace fw {

// File dialog options: which button ends it.
enum : uint16_t { kFdOKButton = 0x0001, kFdOpenButton = 0x0002 };
constexpr int kCmChangeDir = 15, kCmRevert = 16;
// The longest name the file dialog's input line takes (the host's longest path).
constexpr int kNameInputMax = 4095;

class FileList : public ListViewer {
 public:
  struct Item {
    std::string name;
    bool directory;
  };
  FileList(const Rect& bounds, ScrollBar* scrollBar);
  std::string GetText(int item, int width) const override;
  void FocusItem(int item) override;
  void SelectItem(int item) override;
  void SetItems(std::vector<Item> items);
  std::vector<Item> items;
};

class FileDialog : public Dialog {
 public:
  FileDialog(const std::string& wildcard, const std::string& title, const std::string& inputLabel,
             uint16_t options, int historyId);
  bool Valid(int command) override;
  void HandleEvent(Event& event) override;
  // The chosen file's full DOS path (after cm::kOK).
  std::string FileName() const { return fileName_; }
  std::string Directory() const { return dir_; }
  void ReadDirectory();

  InputLine* name = nullptr;
  FileList* list = nullptr;

 private:
  StaticText* info_ = nullptr;
  std::string dir_, wildcard_, fileName_;
};

class ChDirDialog : public Dialog {
 public:
  ChDirDialog(uint16_t options, int historyId);
  bool Valid(int command) override;
  void HandleEvent(Event& event) override;
  void ShowTree(const std::string& dir);  // dir: "C:\WORK" or "C:\"

  InputLine* dirInput = nullptr;
  StringList* tree = nullptr;

 private:
  std::vector<std::string> paths_;
  std::string original_;
};

// The current drive and directory as a full DOS path ("C:\" or "C:\WORK").
std::string CurrentDirectory();

}  // namespace fw
