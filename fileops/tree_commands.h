// The commands on the directory under the cursor: F3 counts it, F5 copies, F6 moves and
// F8 deletes the whole tree.
#pragma once

namespace krilmain {

void DirectoryView();
void CopyDirectory();
void MoveDirectory();
void DeleteDirectory();

}  // namespace krilmain
