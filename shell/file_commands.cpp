// Temporary weak stand-ins until the file operations land; their definitions win.
#include "shell/file_commands.h"

#define KRIL_WEAK __attribute__((weak))
KRIL_WEAK void CopyFiles() {}
KRIL_WEAK void MoveFiles() {}
KRIL_WEAK void DeleteFiles() {}
KRIL_WEAK void RenameFile() {}
KRIL_WEAK void MakeDirectory() {}
KRIL_WEAK void DirectoryView() {}
KRIL_WEAK void CopyDirectory() {}
KRIL_WEAK void MoveDirectory() {}
KRIL_WEAK void DeleteDirectory() {}
KRIL_WEAK void PrintFile() {}
KRIL_WEAK void ClearOverwriteAll() {}
KRIL_WEAK void OpenPrinterChannel() {}
