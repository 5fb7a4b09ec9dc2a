#include <algorithm>
#include <new>

#include "framework/editor.h"
#include "framework/program.h"
#include "framework/utf8_text.h"
#include "platform/dos/dos.h"

namespace fw {

namespace {

constexpr size_t kReadChunk = 1 << 20;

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
  // The old file stays whole until the new text is safely on disk: the text goes into a
  // private temporary file in the directory of the file the name finally stands for (a
  // symbolic link is followed to its last target), which then replaces that file in one
  // atomic step, synced before and after. A failed write (disk full, no permission) or a
  // crash never leaves a truncated file behind, and a link stays a link.
  uint8_t attr = 0;
  bool exists = dos::GetAttr(fileName, attr) == dos::kOk;
  if (exists && (attr & (dos::kReadOnly | dos::kDirectory))) {
    Editors().dialog(kEdCreateError, fileName, nullptr);
    return false;
  }
  dos::Handle h = dos::kNoHandle;
  int err = dos::CreateTempFor(fileName, h);
  // A file one may write in a folder one may not: no temporary file can be made beside
  // it, so it is written in place.
  if (err == dos::kAccessDenied && exists) return WriteInPlace();
  if (err != dos::kOk) {
    Editors().dialog(kEdCreateError, fileName, nullptr);
    return false;
  }
  if (!WriteAll(h, buffer.Part1()) || !WriteAll(h, buffer.Part2())) {
    dos::AbandonTemp(h);
    Editors().dialog(kEdWriteError, fileName, nullptr);
    return false;
  }
  if (exists) dos::SetHandleAttr(h, static_cast<uint8_t>(attr & ~dos::kReadOnly));
  if (exists && (Editors().flags & kEfBackupFiles) && !IsLink(fileName)) {
    std::string bak = BackupNameOf(fileName);
    dos::Erase(bak);
    dos::Rename(fileName, bak);
  }
  err = dos::CommitTemp(
      h, fileName,
      dos::kTempReplace | dos::kTempDurable | dos::kTempKeepMode | dos::kTempFollowLink);
  if (err != dos::kOk) {
    bool full = err == dos::kDiskFull || err == dos::kWriteFault;
    Editors().dialog(full ? kEdWriteError : kEdCreateError, fileName, nullptr);
    return false;
  }
  modified = false;
  Changed();
  return true;
}

bool FileEditor::WriteInPlace() {
  // Rewritten in place, the file is whole again only when the last byte is written: the
  // free space must hold the whole new text before the first byte is overwritten, and the
  // file is cut to its new length only at the end.
  uint64_t size = buffer.Part1().size() + buffer.Part2().size();
  dos::Handle h = dos::kNoHandle;
  if (dos::Open(fileName, dos::kWrite, h) != dos::kOk) {
    Editors().dialog(kEdCreateError, fileName, nullptr);
    return false;
  }
  int64_t free = dos::DiskFreeAt(fileName);
  if (free < 0 || static_cast<uint64_t>(free) < size) {
    dos::Close(h);
    Editors().dialog(kEdWriteError, fileName, nullptr);
    return false;
  }
  size_t none = 0;
  bool ok = WriteAll(h, buffer.Part1()) && WriteAll(h, buffer.Part2()) &&
            dos::Write(h, "", 0, none) == dos::kOk && dos::SyncFile(h) == dos::kOk;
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
