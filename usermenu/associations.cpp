/*
 * Turns a file's extension into a command and writes that command to TEMP.BAT. The template
 * FindAssociation returns still holds its "!" macros, and WriteAssociationBatch writes the text as
 * it gets it, so expansion has to come between the two. ExpandMacros takes the name and directory
 * from the active panel and leaves the work to ExpandMacrosFor, which depends only on its
 * arguments.
 */
#include "usermenu/associations.h"

#include "panels/panel.h"
#include "state/config.h"
#include "state/error.h"
#include "usermenu/text_file.h"

namespace krilmain {

namespace {

std::string AssociationFile() {
  return HomeDir + "KRIL.EXT";
}

// The inner min keeps the subtraction from wrapping below zero; a full result takes no more
// characters.
void AppendCut(std::string& result, std::string_view piece) {
  result.append(piece.substr(0, kExpandedMax - std::min(result.size(), kExpandedMax)));
}

// A name or directory the panels show may hold "%", which the batch file would take for
// the start of a variable or a parameter: it is written doubled so it stays itself. A
// doubled "%" is never split by the cut.
void AppendName(std::string& result, std::string_view piece) {
  for (char c : piece) {
    size_t width = c == '%' ? 2 : 1;
    // With 78 characters in place a "%" would make 80, over the limit of 79, so the rest of the
    // piece is dropped.
    if (result.size() + width > kExpandedMax) return;
    result.append(width, c);
  }
}

}  // namespace

std::string FindAssociation(std::string_view extension) {
  std::string path = AssociationFile();
  if (!IsFile(path)) return {};
  // Set before opening, so each early return below leaves the error standing; a missing file has
  // already returned without one.
  SetError(ReadError, path);
  TextReader reader;
  if (!OpenText(reader, path)) return {};
  // The colon makes the match exact: "c" becomes "C:", which does not match a line starting
  // "CPP:".
  std::string prefix = UpperCase(extension) + ":";
  std::string line;
  bool found = false;
  while (ReadTextLine(reader, line)) {
    // The whole line is folded, so the template comes back in upper case too.
    line = UpperCase(line);
    if (line.starts_with(prefix)) {
      found = true;
      break;
    }
  }
  bool failed = reader.failed;
  if (!CloseText(reader) || failed) return {};
  ClearError();
  if (!found) return {};
  return line.substr(prefix.size());
}

std::string ExpandMacrosFor(std::string_view command, std::string_view name,
                            std::string_view directory) {
  // The stem ends at the first dot: "A.B.C" gives "A", and a name without a dot is its own stem.
  size_t dot = name.find('.');
  std::string_view stem = name.substr(0, dot);
  std::string result;
  for (size_t i = 0; i < command.size(); ++i) {
    if (command[i] != '!') {
      AppendCut(result, command.substr(i, 1));
      continue;
    }
    std::string_view rest = command.substr(i);
    if (rest.starts_with("!!")) {
      AppendCut(result, "!");
      i += 1;
    } else if (rest.starts_with("!.!")) {
      AppendName(result, name);
      i += 2;
    } else if (rest.starts_with("!\\")) {
      AppendName(result, directory);
      i += 1;
    } else if (rest.starts_with("!:")) {
      AppendName(result, directory.substr(0, 2));
      i += 1;
    } else {
      AppendName(result, stem);
    }
  }
  return result;
}

std::string ExpandMacros(std::string_view command) {
  const PanelEntry* entry = CursorEntry();
  // With no entry under the cursor, "!" and "!.!" expand to nothing.
  std::string_view name = entry != nullptr ? EntryName(*entry) : std::string_view();
  return ExpandMacrosFor(command, name, ActivePanelRef().path);
}

void WriteAssociationBatch(std::string_view command) {
  dos::Handle handle = dos::kNoHandle;
  if (!CreateTempBatch(handle)) return;
  if (!WriteBatchLine(handle, command)) {
    dos::Close(handle);
    return;
  }
  CloseTempBatch(handle);
}

}  // namespace krilmain
