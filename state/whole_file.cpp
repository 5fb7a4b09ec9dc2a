#include "state/whole_file.h"

#include <string>

#include "platform/dos/dos.h"

namespace krilmain {

int WriteFileReplacing(std::string_view path, const void* data, size_t size) {
  // KRIL.TMP is written as KRIL.TM$ first: a valid DOS name in the same directory, so
  // the final rename never crosses a file system.
  std::string temporary(path);
  temporary.back() = '$';
  dos::Handle handle;
  int error = dos::Create(temporary, 0, handle);
  if (error != dos::kOk) return error;
  size_t done = 0;
  error = dos::Write(handle, data, size, done);
  if (error == dos::kOk && done != size) error = dos::kDiskFull;
  int closeError = dos::Close(handle);
  if (error == dos::kOk) error = closeError;
  if (error == dos::kOk) error = dos::ReplaceFile(temporary, path);
  if (error != dos::kOk) dos::Erase(temporary);
  return error;
}

}  // namespace krilmain
