// F8 on files: the marked files (or the file under the cursor) of the active panel deleted.
#pragma once

namespace krilmain {

void DeleteFiles();

}  // namespace krilmain
