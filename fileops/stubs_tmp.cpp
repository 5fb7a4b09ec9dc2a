/*
 * Do-nothing definitions of the file commands and of the copy and tree engines: callers link and
 * run, but no file, progress record or error state changes. Functions with a result answer false
 * or an empty string. Only the two variables and ClearOverwriteAll, which resets its flag, have
 * any substance.
 */
#include "fileops/commands.h"
#include "fileops/copy_engine.h"
#include "fileops/tree_engine.h"

bool OverwriteAll = false;
int PrinterChannel = -1;
void ClearOverwriteAll() {
  OverwriteAll = false;
}
void CopyFiles() {}
void MoveFiles() {}
bool OverwritePrompt(std::string_view) {
  return false;
}
std::string NextCursorName() {
  return {};
}
void DeleteFiles() {}
void RenameFile() {}
void MakeDirectory() {}
std::string CleanNewName(std::string_view) {
  return {};
}
void DirectoryView() {}
void CopyDirectory() {}
void MoveDirectory() {}
void DeleteDirectory() {}
void OpenPrinterChannel() {}
void PrintFile() {}
void SendFileToPrinter(std::string_view, std::string_view, OpProgress&, bool (*)()) {}
bool PaperOutPrompt() {
  return false;
}
void ShowStep(const OpProgress&) {}
void CopyFile(std::string_view, std::string_view, std::string_view, OpProgress&) {}
bool SameFile(std::string_view, std::string_view) {
  return false;
}
void MoveFile(std::string_view, std::string_view, std::string_view, int64_t, OpProgress&) {}
// The counts stay as the caller set them, so a fresh TreeCounts still reads zero.
void CountTree(std::string_view, TreeCounts&) {}
void DeleteTree(std::string_view, OpProgress&) {}
void CopyTree(std::string_view, std::string_view, OpProgress&) {}
void MoveTree(std::string_view, std::string_view, OpProgress&) {}
bool InsideTree(std::string_view, std::string_view) {
  return false;
}
