#include <algorithm>
#include <new>

#include "framework/editor.h"
#include "framework/program.h"
#include "framework/utf8_text.h"
#include "platform/dos/dos.h"

namespace fw {

namespace {

constexpr size_t kReadChunk = 1 << 20;

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of("\\:");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BackupNameOf(const std::string& path) {
  size_t slash = path.find_last_of("\\:");
  size_t dot = path.find('.', slash == std::string::npos ? 0 : slash + 1);
  return (dot == std::string::npos ? path : path.substr(0, dot)) + ".BAK";
}

// A text without line feeds gets CR LF, the DOS line end; otherwise the first line end
// decides, so a Linux file stays LF-only.
std::string LineEndOf(const TextBuffer& buffer) {
  std::string_view a = buffer.Part1(), b = buffer.Part2();
  size_t lf = a.find('\n');
  if (lf != std::string_view::npos) return lf > 0 && a[lf - 1] == '\r' ? "\r\n" : "\n";
  lf = b.find('\n');
  if (lf == std::string_view::npos) return "\r\n";
  bool cr = lf > 0 ? b[lf - 1] == '\r' : (!a.empty() && a.back() == '\r');
  return cr ? "\r\n" : "\n";
}

bool WriteAll(dos::Handle h, std::string_view data) {
  while (!data.empty()) {
    size_t done = 0;
    size_t chunk = std::min(data.size(), kReadChunk);
    if (dos::Write(h, data.data(), chunk, done) != dos::kOk || done != chunk) return false;
    data.remove_prefix(chunk);
  }
  return true;
}

bool IsLink(const std::string& path) {
  dos::SearchRec rec;
  bool link = dos::FindFirst(path, dos::kHidden | dos::kSystem, rec) == dos::kOk && rec.link;
  dos::FindClose(rec);
  return link;
}

}  // namespace

FileEditor::FileEditor(const Rect& bounds, ScrollBar* h, ScrollBar* v, Indicator* ind,
                       const std::string& name)
    : Editor(bounds, h, v, ind) {
  if (!name.empty()) {
    std::string full;
    fileName = dos::FullPath(name, full) == dos::kOk ? full : name;
    isValid = Load();
  }
}

bool FileEditor::Load() {
  dos::Handle h = dos::kNoHandle;
  int err = dos::Open(fileName, dos::kRead, h);
  if (err == dos::kFileNotFound) return true;  // a new file under that name
  if (err != dos::kOk) {
    Editors().dialog(kEdReadError, fileName, nullptr);
    return false;
  }
  uint64_t size = 0;
  bool ok = dos::FileSize(h, size) == dos::kOk;
  char* dest = nullptr;
  try {
    if (size >= TextMemoryLimit() || size > SIZE_MAX / 2) throw std::bad_alloc();
    dest = buffer.PrepareLoad(ok ? static_cast<size_t>(size) : 0);
  } catch (const std::bad_alloc&) {
    dos::Close(h);
    Editors().dialog(kEdOutOfMemory, "", nullptr);
    return false;
  }
  size_t got = 0;
  while (ok && got < size) {
    size_t done = 0;
    size_t want = std::min<size_t>(kReadChunk, static_cast<size_t>(size) - got);
    if (dos::Read(h, dest + got, want, done) != dos::kOk) ok = false;
    if (done == 0) break;
    got += done;
  }
  dos::Close(h);
  buffer.FinishLoad(ok ? got : 0);
  // Well-formed UTF-8 (all ASCII included) is UTF-8 text; anything else is code page 437.
  buffer.utf8 = utf8::IsValid(buffer.Part1()) && utf8::IsValid(buffer.Part2());
  TextReplaced();
  if (!ok) {
    Editors().dialog(kEdReadError, fileName, nullptr);
    return false;
  }
  lineEnd = LineEndOf(buffer);
  return true;
}

bool FileEditor::Save() {
  if (fileName.empty()) return SaveAs();
  return SaveFile();
}

bool FileEditor::SaveAs() {
  std::string name = fileName;
  if (Editors().dialog(kEdSaveAs, "", &name) == cm::kCancel) return false;
  std::string full;
  fileName = dos::FullPath(name, full) == dos::kOk ? full : name;
  if (owner) owner->DrawView();
  return SaveFile();
}

bool FileEditor::SaveFile() {
  // The old file stays whole until the new text is safely on disk beside it: a failed
  // write (disk full, no permission) must never leave a truncated file behind.
  uint8_t attr = 0;
  bool exists = dos::GetAttr(fileName, attr) == dos::kOk;
  if (exists && (attr & (dos::kReadOnly | dos::kDirectory))) {
    Editors().dialog(kEdCreateError, fileName, nullptr);
    return false;
  }
  // Renaming over a symbolic link would replace the link and leave its target as it was:
  // a link's target is written in place instead.
  if (exists && IsLink(fileName)) return WriteInPlace();
  std::string dir = DirectoryOf(fileName), temp;
  dos::Handle h = dos::kNoHandle;
  int err = dos::kFileExists;
  for (int n = 0; n < 1000 && err == dos::kFileExists; ++n) {
    std::string num = std::to_string(n);
    temp = dir + "KRIL" + std::string(4 - num.size(), '0') + num + ".$$$";
    err = dos::CreateNew(temp, 0, h);
  }
  if (err != dos::kOk) {
    Editors().dialog(kEdCreateError, fileName, nullptr);
    return false;
  }
  bool ok = WriteAll(h, buffer.Part1()) && WriteAll(h, buffer.Part2());
  ok = dos::Close(h) == dos::kOk && ok;
  if (!ok) {
    dos::Erase(temp);
    Editors().dialog(kEdWriteError, fileName, nullptr);
    return false;
  }
  if (exists) dos::SetAttr(temp, static_cast<uint8_t>(attr & ~dos::kReadOnly));
  if (exists && (Editors().flags & kEfBackupFiles)) {
    std::string bak = BackupNameOf(fileName);
    dos::Erase(bak);
    if (dos::Rename(fileName, bak) != dos::kOk) exists = true;
  }
  err = dos::ReplaceFile(temp, fileName, true);
  if (err != dos::kOk) {
    dos::Erase(temp);
    Editors().dialog(kEdCreateError, fileName, nullptr);
    return false;
  }
  modified = false;
  Changed();
  return true;
}

bool FileEditor::WriteInPlace() {
  dos::Handle h = dos::kNoHandle;
  if (dos::Create(fileName, 0, h) != dos::kOk) {
    Editors().dialog(kEdCreateError, fileName, nullptr);
    return false;
  }
  bool ok = WriteAll(h, buffer.Part1()) && WriteAll(h, buffer.Part2());
  ok = dos::Close(h) == dos::kOk && ok;
  if (!ok) {
    Editors().dialog(kEdWriteError, fileName, nullptr);
    return false;
  }
  modified = false;
  Changed();
  return true;
}

bool FileEditor::Valid(int command) {
  if (command == cm::kValid) return isValid;
  if (!modified || Editors().clipboard == this) return true;
  if (command != cm::kClose && command != cm::kQuit) return true;
  int answer = fileName.empty() ? Editors().dialog(kEdSaveUntitled, "", nullptr)
                                : Editors().dialog(kEdSaveModify, fileName, nullptr);
  if (answer == cm::kYes) return Save();
  if (answer == cm::kNo) {
    modified = false;
    return true;
  }
  return false;
}

void FileEditor::HandleEvent(Event& event) {
  Editor::HandleEvent(event);
  if (event.what != kEvCommand) return;
  if (event.command == cm::kSave) {
    event.Clear();
    Save();
  } else if (event.command == cm::kSaveAs) {
    event.Clear();
    SaveAs();
  }
}

// --- EditWindow -----------------------------------------------------------------------

EditWindow::EditWindow(const Rect& bounds, const std::string& fileName, int n)
    : Window(bounds, "", n) {
  options |= kOfTileable;
  int w = size.x, h = size.y;
  auto* hs = Add(std::make_unique<ScrollBar>(Rect(18, h - 1, w - 2, h)));
  auto* vs = Add(std::make_unique<ScrollBar>(Rect(w - 1, 1, w, h - 1)));
  auto* ind = Add(std::make_unique<Indicator>(Rect(2, h - 1, 16, h)));
  editor = Add(std::make_unique<FileEditor>(Rect(1, 1, w - 1, h - 1), hs, vs, ind, fileName));
}

std::string EditWindow::Title(int) const {
  if (editor && editor == Editors().clipboard) return "Clipboard";
  if (editor && !editor->fileName.empty()) return editor->fileName;
  return "Untitled";
}

void EditWindow::Close() {
  if (editor && editor == Editors().clipboard) {
    Hide();
    if (auto* desk = dynamic_cast<Desktop*>(owner)) {
      std::vector<Window*> ws = desk->Windows();
      if (ws.empty())
        desk->SetCurrent(nullptr);
      else
        ws.front()->Select();
    }
    return;
  }
  Window::Close();
}

void EditWindow::SizeLimits(Point& min, Point& max) const {
  Window::SizeLimits(min, max);
  min = {24, 6};
}

}  // namespace fw
