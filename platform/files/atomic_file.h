#pragma once
// The one way the launcher writes a host file (the store, the autostart entry, realmlist
// files, template copies, downloads). The rules live here:
// - the bytes go to a temporary file beside the target, are flushed to the disk and renamed
//   over it, and the folder is flushed too, so a crash leaves the old or the new file whole;
// - a target that is a symbolic link is written through it: the link's final target gets
//   the new content and the link stays;
// - an existing target that is a folder or has no write permission (Windows' read-only
//   attribute) is refused with EACCES/EISDIR, although a rename could replace it;
// - a folder that refuses new files while the target itself is writable (a shared game
//   install that opened only some files to players) gets the file rewritten in place at
//   Commit, the bytes staged elsewhere until then: written over the old ones, cut to their
//   length and flushed; a failure on the way puts the old bytes back.
// Failures throw std::system_error with the errno; the target is then unchanged and no
// temporary file is left.
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/path_types.h"
#include "platform/unique_fd.h"

namespace kv {

// Suffix of the temporary files, after the target's name and followed by six random
// characters.
inline constexpr std::string_view kTempSuffix = ".tmp-";
inline constexpr std::size_t kTempRandomLength = 6;

// Whether `name` is that of a temporary file of the writer: a name, the suffix and six
// letters or digits.
bool IsTempFileName(std::string_view name);

// A write that stopped after some of its bytes reached the file (a full disk, a size
// limit): the caller may report it apart from a write that wrote nothing.
class ShortWriteError : public std::system_error {
 public:
  using std::system_error::system_error;
};

// A file written in pieces and put in place of its target by Commit(). Destroyed without
// Commit(), it leaves the target as it was.
class AtomicFileWriter {
 public:
  // Checks the target and opens the temporary file; throws std::system_error. A new file
  // gets `newFileMode` under the umask; an existing one keeps its mode.
  explicit AtomicFileWriter(const HostPath& hostPath, mode_t newFileMode = 0666);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Writes all `count` bytes or throws (ShortWriteError when only some arrived).
  void Write(const char* data, std::size_t count);
  // Flushes the bytes and puts them in the target's place; the writer is then closed.
  void Commit();

  bool Open() const { return fd_.get() >= 0; }

 private:
  // Whether the folder refused new files and the target is rewritten in place.
  bool InPlace() const { return inPlace_.get() >= 0; }

  std::string target_;  // the target, or the final target of its links
  std::string temp_;    // empty once renamed, or when writing in place
  UniqueFd fd_;         // the temporary file, or the staging file of an in-place rewrite
  UniqueFd inPlace_;    // the target itself, opened for an in-place rewrite
};

void ReplaceFileAtomically(const HostPath& hostPath, std::string_view bytes);

}  // namespace kv
