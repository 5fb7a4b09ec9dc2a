// Every command of the file operations that the main loop dispatches.
#pragma once

#include "fileops/copy_files.h"
#include "fileops/delete_files.h"
#include "fileops/make_directory.h"
#include "fileops/print.h"
#include "fileops/rename.h"
#include "fileops/tree_commands.h"

namespace krilmain {}  // namespace krilmain
