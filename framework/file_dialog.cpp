/*
 * Lets the user browse DOS directories, either to name a file or to change the current directory.
 * In the file dialog, moving through the list broadcasts the focused item, whose name is copied to
 * the input line, and selecting an item posts OK. Valid then judges the text in that line: a
 * pattern or a directory refreshes the listing and keeps the dialog open, and only a file name
 * lets it end. The directory dialog keeps a list of full paths beside its indented tree lines, and
 * touches the real current directory only when OK is validated.
 */
#include "framework/file_dialog.h"

#include <algorithm>

#include "framework/message_box.h"
#include "framework/program.h"
#include "platform/dos/dos.h"

namespace fw {

namespace {

bool HasWildcard(const std::string& s) {
  return s.find_first_of("*?") != std::string::npos;
}

std::string WithSlash(const std::string& dir) {
  return !dir.empty() && dir.back() == '\\' ? dir : dir + "\\";
}

// The length test spares a root: "C:\" must keep its backslash, since "C:" alone means the current
// directory of that drive. "C:\WORK\" becomes "C:\WORK".
std::string WithoutSlash(const std::string& dir) {
  if (dir.size() > 3 && dir.back() == '\\') return dir.substr(0, dir.size() - 1);
  return dir;
}

// A drive letter is enough, so "C:FOO" counts too; it must not be put behind dir_, and
// dos::FullPath resolves it.
bool IsAbsolute(const std::string& s) {
  return (s.size() >= 2 && s[1] == ':') || (!s.empty() && s[0] == '\\');
}

bool IsDirectory(const std::string& path) {
  uint8_t attr = 0;
  return dos::GetAttr(path, attr) == dos::kOk && (attr & dos::kDirectory);
}

}  // namespace

// The directory is joined behind the drive and root, so "WORK" on drive 2 gives "C:\WORK" and an
// empty string, the root, gives "C:\".
std::string CurrentDirectory() {
  std::string dir;
  dos::GetCurDir(0, dir);
  std::string out(1, static_cast<char>('A' + dos::CurrentDrive()));
  out += ":\\" + dir;
  return out;
}

// --- FileList -------------------------------------------------------------------------

FileList::FileList(const Rect& bounds, ScrollBar* sb) : ListViewer(bounds, sb) {}

// The backslash marks a directory. Cutting to the width affects only the drawn text, not the
// stored name.
std::string FileList::GetText(int item, int width) const {
  std::string s = items[item].name + (items[item].directory ? "\\" : "");
  if (static_cast<int>(s.size()) > width) s.resize(width);
  return s;
}

void FileList::FocusItem(int item) {
  ListViewer::FocusItem(item);
  // An empty list has range 0 and sends nothing, so FileDialog::HandleEvent can index items with
  // focused.
  if (focused < range) Message(owner, kEvBroadcast, cm::kFileFocused, this);
}

// The index is not needed: the focus broadcast has put the name in the input line. Posting OK,
// rather than ending the dialog here, sends the choice through Valid, where a directory is opened
// instead of returned.
void FileList::SelectItem(int) {
  Event e;
  e.what = kEvCommand;
  e.command = cm::kOK;
  TheProgram()->PutEvent(e);
}

void FileList::SetItems(std::vector<Item> list) {
  items = std::move(list);
  // Back to the top before the range changes, so that no position from a longer old list is left
  // past the end.
  focused = top = 0;
  SetRange(static_cast<int>(items.size()));
}

// --- FileDialog -----------------------------------------------------------------------

FileDialog::FileDialog(const std::string& wildcard, const std::string& title,
                       const std::string& inputLabel, uint16_t opts, int historyId)
    : Dialog(Rect(0, 0, 49, 19), title) {
  options |= kOfCentered;
  // dir_ ends in a backslash wherever it is set, so patterns and names can be appended to it
  // directly.
  dir_ = WithSlash(CurrentDirectory());
  wildcard_ = wildcard;
  // The line scrolls: a deep path is typed whole, never cut to the width of a DOS path.
  name = Add(std::make_unique<InputLine>(Rect(3, 3, 31, 4), kNameInputMax));
  Add(std::make_unique<Label>(Rect(2, 2, 3 + static_cast<int>(StripHot(inputLabel).size()) + 1, 3),
                              inputLabel, name));
  Add(std::make_unique<History>(Rect(31, 3, 34, 4), name, historyId));
  auto* sb = Add(std::make_unique<ScrollBar>(Rect(31, 6, 32, 16)));
  list = Add(std::make_unique<FileList>(Rect(3, 6, 31, 16), sb));
  Add(std::make_unique<Label>(Rect(2, 5, 9, 6), "~F~iles", list));
  const char* buttonText = (opts & kFdOpenButton) ? "~O~pen" : "O~K~";
  Add(std::make_unique<Button>(Rect(35, 3, 46, 5), buttonText, cm::kOK, kBfDefault));
  Add(std::make_unique<Button>(Rect(35, 6, 46, 8), "Cancel", cm::kCancel, kBfNormal));
  info_ = Add(std::make_unique<StaticText>(Rect(2, 17, 47, 18), ""));
  // Needs list and info_, so it runs after both are added.
  ReadDirectory();
  name->SetData(wildcard_);
  name->Select();
}

// Two searches are made because the pattern applies to files only: with "*.TXT" the subdirectories
// must still be listed, or one could not browse on. Files come first, directories after them.
void FileDialog::ReadDirectory() {
  std::vector<FileList::Item> files, dirs;
  dos::SearchRec rec;
  for (int err = dos::FindFirst(dir_ + wildcard_, 0, rec); err == dos::kOk;
       err = dos::FindNext(rec)) {
    if (!(rec.attr & dos::kDirectory)) files.push_back({rec.name, false});
  }
  dos::FindClose(rec);
  for (int err = dos::FindFirst(dir_ + "*.*", dos::kDirectory, rec); err == dos::kOk;
       err = dos::FindNext(rec)) {
    // The search can return plain files as well, hence the attribute test. The ".." entry is kept
    // as the way up.
    if ((rec.attr & dos::kDirectory) && rec.name != ".") dirs.push_back({rec.name, true});
  }
  dos::FindClose(rec);
  auto byName = [](const FileList::Item& a, const FileList::Item& b) {
    // The parent entry goes first whatever its neighbours are; by plain comparison "$TMP" would
    // come before it. Two ".." entries compare as equal, which std::sort requires.
    if (a.name == "..") return b.name != "..";
    if (b.name == "..") return false;
    return a.name < b.name;
  };
  std::sort(files.begin(), files.end(), byName);
  std::sort(dirs.begin(), dirs.end(), byName);
  files.insert(files.end(), dirs.begin(), dirs.end());
  list->SetItems(std::move(files));
  info_->text = dir_ + wildcard_;
  info_->DrawView();
}

// True for OK only when the text names something other than a directory; the file itself need not
// exist, which saving under a new name depends on.
bool FileDialog::Valid(int command) {
  if (command != cm::kOK) return Dialog::Valid(command);
  std::string text = name->data;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  if (text.empty()) return false;
  std::string path = IsAbsolute(text) ? text : dir_ + text;
  size_t slash = path.find_last_of("\\:");
  // With dir_ "C:\WORK\" and the text "SRC\*.C", path is "C:\WORK\SRC\*.C" and last is "*.C".
  std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string full;
  if (HasWildcard(last)) {
    // The added "." turns what precedes the pattern into a directory name, for "C:\" as well as
    // for "C:". The members change only after this check, so a bad path leaves the listing as it
    // was.
    if (dos::FullPath(path.substr(0, slash + 1) + ".", full) != dos::kOk || !IsDirectory(full)) {
      MessageBox("Invalid drive or directory", kMfError | kMfOKButton);
      return false;
    }
    dir_ = WithSlash(full);
    wildcard_ = last;
    ReadDirectory();
    name->SetData(wildcard_);
    name->Select();
    return false;
  }
  if (dos::FullPath(path, full) != dos::kOk) {
    MessageBox("Invalid drive or directory", kMfError | kMfOKButton);
    return false;
  }
  // A directory is entered with the current pattern kept.
  if (IsDirectory(full)) {
    dir_ = WithSlash(full);
    ReadDirectory();
    name->SetData(wildcard_);
    name->Select();
    return false;
  }
  fileName_ = full;
  return true;
}

void FileDialog::HandleEvent(Event& event) {
  Dialog::HandleEvent(event);
  // The sender is compared with list, so a broadcast from another file list is left alone.
  if (event.what == kEvBroadcast && event.command == cm::kFileFocused && event.info == list) {
    const FileList::Item& item = list->items[list->focused];
    name->data = item.name + (item.directory ? "\\" : "");
    name->curPos = static_cast<int>(name->data.size());
    name->selStart = name->selEnd = 0;
    name->DrawView();
    event.Clear();
  }
}

// --- ChDirDialog ----------------------------------------------------------------------

ChDirDialog::ChDirDialog(uint16_t, int historyId) : Dialog(Rect(0, 0, 50, 17), "Change Directory") {
  options |= kOfCentered;
  dirInput = Add(std::make_unique<InputLine>(Rect(3, 3, 42, 4), 68));
  Add(std::make_unique<Label>(Rect(2, 2, 20, 3), "Directory ~n~ame", dirInput));
  Add(std::make_unique<History>(Rect(42, 3, 45, 4), dirInput, historyId));
  auto* sb = Add(std::make_unique<ScrollBar>(Rect(32, 6, 33, 15)));
  tree = Add(std::make_unique<StringList>(Rect(3, 6, 32, 15), sb, std::vector<std::string>{}));
  Add(std::make_unique<Label>(Rect(2, 5, 20, 6), "Directory ~t~ree", tree));
  Add(std::make_unique<Button>(Rect(35, 6, 46, 8), "O~K~", cm::kOK, kBfDefault));
  Add(std::make_unique<Button>(Rect(35, 9, 46, 11), "~C~hdir", kCmChangeDir, kBfNormal));
  Add(std::make_unique<Button>(Rect(35, 12, 46, 14), "~R~evert", kCmRevert, kBfNormal));
  // Kept for Revert, which can simply show it again because browsing never changes the current
  // directory.
  original_ = CurrentDirectory();
  ShowTree(original_);
  dirInput->SetData(original_);
  dirInput->Select();
}

// Fills the tree lines and paths_ in step, so that one index serves both. "C:\WORK\SRC" gives
// "C:\", then WORK indented by 2 and SRC by 4, then the subdirectories of SRC indented by 6.
void ChDirDialog::ShowTree(const std::string& dir) {
  std::vector<std::string> lines;
  paths_.clear();
  std::string root = dir.substr(0, 3);
  lines.push_back(root);
  paths_.push_back(root);
  std::string path = root;
  int depth = 0;
  size_t p = 3;
  while (p < dir.size()) {
    size_t q = dir.find('\\', p);
    std::string part = dir.substr(p, q == std::string::npos ? std::string::npos : q - p);
    // An empty part comes from a trailing or doubled backslash and adds no level.
    if (!part.empty()) {
      path = WithSlash(path) + part;
      ++depth;
      lines.push_back(std::string(2 * depth, ' ') + part);
      paths_.push_back(path);
    }
    if (q == std::string::npos) break;
    p = q + 1;
  }
  // Taken before the subdirectories are appended, so it is the line of dir itself.
  int current = static_cast<int>(lines.size()) - 1;
  std::vector<std::string> subs;
  dos::SearchRec rec;
  for (int err = dos::FindFirst(WithSlash(dir) + "*.*", dos::kDirectory, rec); err == dos::kOk;
       err = dos::FindNext(rec)) {
    if ((rec.attr & dos::kDirectory) && rec.name != "." && rec.name != "..")
      subs.push_back(rec.name);
  }
  dos::FindClose(rec);
  std::sort(subs.begin(), subs.end());
  for (const std::string& s : subs) {
    lines.push_back(std::string(2 * (depth + 1), ' ') + s);
    paths_.push_back(WithSlash(dir) + s);
  }
  tree->items = std::move(lines);
  tree->focused = current;
  tree->top = 0;
  tree->SetRange(static_cast<int>(tree->items.size()));
  tree->FocusItem(current);
}

// The only place where the current directory really changes, after the path has been checked.
bool ChDirDialog::Valid(int command) {
  if (command != cm::kOK) return Dialog::Valid(command);
  std::string full;
  std::string text = dirInput->data;
  if (text.empty() || dos::FullPath(text, full) != dos::kOk || !IsDirectory(WithoutSlash(full))) {
    MessageBox("Invalid directory", kMfError | kMfOKButton);
    return false;
  }
  full = WithoutSlash(full);
  // Both calls are needed, as in DOS changing a directory does not switch drives. Drives count
  // from 0, so 'C' gives 2.
  if (dos::SetCurrentDrive(full[0] - 'A') != dos::kOk || dos::ChDir(full) != dos::kOk) {
    MessageBox("Invalid directory", kMfError | kMfOKButton);
    return false;
  }
  return true;
}

void ChDirDialog::HandleEvent(Event& event) {
  // Selecting a tree line is turned into the Chdir command, so it and the button share the code
  // below.
  if (event.what == kEvBroadcast && event.command == cm::kListItemSelected && event.info == tree) {
    event.what = kEvCommand;
    event.command = kCmChangeDir;
  }
  Dialog::HandleEvent(event);
  if (event.what != kEvCommand) return;
  if (event.command == kCmChangeDir) {
    std::string target = dirInput->data;
    // The focused tree line counts only while the tree has the focus; otherwise the typed path is
    // used.
    if (current == tree && tree->focused < static_cast<int>(paths_.size()))
      target = paths_[tree->focused];
    std::string full;
    if (dos::FullPath(target, full) == dos::kOk && IsDirectory(WithoutSlash(full))) {
      full = WithoutSlash(full);
      ShowTree(full);
      dirInput->SetData(full);
    } else {
      MessageBox("Invalid directory", kMfError | kMfOKButton);
    }
    event.Clear();
  } else if (event.command == kCmRevert) {
    ShowTree(original_);
    dirInput->SetData(original_);
    event.Clear();
  }
}

}  // namespace fw
