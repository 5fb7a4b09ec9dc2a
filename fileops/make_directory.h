// F7: a new directory in the active panel's directory.
#pragma once

namespace krilmain {

void MakeDirectory();

}  // namespace krilmain
