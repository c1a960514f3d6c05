#pragma once
// The errors the logic raises. Every message is cp1250 text; the default error box shows it.
#include <stdexcept>
#include <string>
#include <utility>

namespace kv {

// Base of the launcher's own errors: what() is the message as the error box shows it; the
// cause (UTF-8: the failed operation, the host path, the system's reason) is for the log.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message, std::string cause = {})
      : std::runtime_error(message), cause_(std::move(cause)) {}
  const std::string& Cause() const { return cause_; }

 private:
  std::string cause_;
};

// A failed file operation, with the Windows error code of the failed call (or the file
// layer's own codes from 100) and the message chosen by that code.
class IoError : public Exception {
 public:
  explicit IoError(int code, std::string cause = {});
  int ErrorCode() const { return code_; }
  std::string Message() const { return what(); }

  // "File not found", "Invalid filename", ..., "I/O error %d".
  static std::string MessageFor(int code);
  // A host errno mapped to its Windows code; `parentMissing` turns ENOENT into 3.
  static int CodeFromErrno(int err, bool parentMissing = false);

 private:
  int code_;
};

// The platform's range error (a negative length given to a resizable array).
class RangeError : public Exception {
 public:
  RangeError() : Exception("Range check error") {}
};

}  // namespace kv
