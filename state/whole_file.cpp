#include "state/whole_file.h"

#include <string>

#include "platform/dos/dos.h"

namespace krilmain {

int WriteFileReplacing(std::string_view path, const void* data, size_t size) {
  // KRIL.TMP is written as KRIL.TM$ first: a valid DOS name in the same directory, so
  // the final rename never crosses a file system.
  // A leftover of a killed pass (or a link in its place) is removed first, and the new one
  // is made exclusively: it never opens an existing file or follows a link.
  std::string temporary(path);
  temporary.back() = '$';
  dos::Erase(temporary);
  dos::Handle handle;
  int error = dos::CreateNew(temporary, 0, handle);
  if (error != dos::kOk) return error;
  size_t done = 0;
  error = dos::Write(handle, data, size, done);
  if (error == dos::kOk && done != size) error = dos::kDiskFull;
  // The data is on disk before the file takes the name, so a crash leaves the old file or
  // the new one, never an empty one.
  if (error == dos::kOk) error = dos::SyncFile(handle);
  int closeError = dos::Close(handle);
  if (error == dos::kOk) error = closeError;
  if (error == dos::kOk) error = dos::ReplaceFile(temporary, path);
  if (error != dos::kOk) dos::Erase(temporary);
  return error;
}

}  // namespace krilmain
