#pragma once
// Host files of the platform's own (the registry store, the autostart entry) replaced as a
// whole: the bytes go to a temporary file beside the target, are flushed to the disk and
// renamed over it, so a crash at any point leaves either the old or the new file.
#include <string>
#include <string_view>
#include <utility>

namespace kv {

// A host file descriptor, closed with its owner.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Suffix of the temporary files, followed by six random characters.
inline constexpr std::string_view kTempSuffix = ".tmp-";

// Throws std::system_error on failure; the target is then unchanged and no temporary file
// is left behind.
void ReplaceFileAtomically(const std::string& hostPath, std::string_view bytes);

// Creates the folder and its parents (mode 0700 for new ones); throws std::system_error.
void CreateFolders(const std::string& hostPath);

}  // namespace kv
