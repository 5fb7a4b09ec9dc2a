// Host errors as the DOS error codes a DOS program expects.
#include <cerrno>

#include "platform/dos/dos.h"
#include "platform/dos/internal.h"

namespace dos::detail {

// Turns an errno value into a DOS code. The caller chooses the meaning of ENOENT, as only it knows
// whether a file or a directory was missing: Erase passes kFileNotFound, GetDirectoryChain
// kPathNotFound. Values not listed become kAccessDenied, so an unknown failure is still reported
// as one.
int FromErrno(int err, int notFound) {
  switch (err) {
    case 0:
      return kOk;
    case ENOENT:
      return notFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case ENOTEMPTY:
    case ENXIO:
      return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EEXIST:
      return kFileExists;
    case EXDEV:
      return kNotSameDevice;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EBADF:
      return kInvalidHandle;
    case ENOMEM:
      return kInsufficientMemory;
    case EBUSY:
      return kSharingViolation;
    case ENODEV:
    case ENOMEDIUM:
      return kDriveNotReady;
    default:
      return kAccessDenied;
  }
}

}  // namespace dos::detail
