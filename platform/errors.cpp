/*
 * Turns a host errno into a Windows error code, and such a code into the short text shown to the
 * player. The steps are separate: the constructor takes a code already mapped by CodeFromErrno,
 * since a raw errno would be misread (Linux's EIO is 5, which reads as "File access denied").
 */
#include "platform/errors.h"

#include <cerrno>

namespace kv {

// MessageFor must stay static: it runs before the base class and code_ exist.
IoError::IoError(int code, std::string cause)
    : Exception(MessageFor(code), std::move(cause)), code_(code) {}

std::string IoError::MessageFor(int code) {
  switch (code) {
    case 2: return "File not found";
    case 3: return "Invalid filename";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 100: return "Read beyond end of file";
    case 101: return "Disk full";
    case 106: return "Invalid numeric input";
    // Codes without their own text keep their number: EEXIST maps to 80 and shows "I/O error 80".
    default: return "I/O error " + std::to_string(code);
  }
}

// ENOENT alone cannot tell a missing file from a missing folder, so the caller must find out.
int IoError::CodeFromErrno(int err, bool parentMissing) {
  switch (err) {
    case ENOENT: return parentMissing ? 3 : 2;  // ERROR_FILE_NOT_FOUND / PATH_NOT_FOUND
    case ENOTDIR:
    case ENAMETOOLONG: return 3;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return 5;  // ERROR_ACCESS_DENIED
    case EMFILE:
    case ENFILE: return 4;  // ERROR_TOO_MANY_OPEN_FILES
    case ENOSPC:
    case EDQUOT: return 112;  // ERROR_DISK_FULL
    case EBADF: return 6;     // ERROR_INVALID_HANDLE
    case ENOMEM: return 8;    // ERROR_NOT_ENOUGH_MEMORY
    case EXDEV: return 17;    // ERROR_NOT_SAME_DEVICE
    case EBUSY:
    case ETXTBSY: return 32;     // ERROR_SHARING_VIOLATION
    case EEXIST: return 80;      // ERROR_FILE_EXISTS
    case EINVAL: return 87;      // ERROR_INVALID_PARAMETER
    case ENOTEMPTY: return 145;  // ERROR_DIR_NOT_EMPTY
    case EFBIG: return 223;      // ERROR_FILE_TOO_LARGE
    case ELOOP: return 1921;     // ERROR_CANT_RESOLVE_FILENAME
    case EIO: return 1117;       // ERROR_IO_DEVICE
    // Even an err of 0 gives 31, so no result reads as success.
    default: return 31;          // ERROR_GEN_FAILURE
  }
}

}  // namespace kv
