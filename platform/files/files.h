#pragma once
// File operations of the logic. Every failure raises IoError with the Windows code.
// Paths are the logic's Windows paths (see paths.h).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/path_types.h"

namespace kv {

class AtomicFileWriter;

bool FileExists(const WinPath& path);
// True when a file was deleted.
bool DeleteFile(const WinPath& path);

// Replaces the file's content as OutFile does: a failure leaves the former content.
void WriteWholeFile(const WinPath& path, std::string_view bytes);

// A file opened for reading byte by byte.
class InFile {
 public:
  explicit InFile(const WinPath& path);  // must exist
  ~InFile();
  InFile(const InFile&) = delete;
  InFile& operator=(const InFile&) = delete;
  std::uint64_t Size() const;
  // Up to `count` bytes; 0 at the end of the file.
  std::size_t Read(char* buffer, std::size_t count);

 private:
  HostPath host_;
  int fd_ = -1;
};

// A file created (or replaced) byte by byte through the atomic writer (atomic_file.h):
// Commit() puts the bytes in the destination's place. Destroyed without Commit(), it
// leaves the destination as it was. A read-only existing file is refused with code 5.
class OutFile {
 public:
  explicit OutFile(const WinPath& path);
  ~OutFile();
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;
  // Writes exactly `count` bytes; fewer is IoError(101).
  void Write(const char* data, std::size_t count);
  void Commit();

 private:
  HostPath host_;
  std::unique_ptr<AtomicFileWriter> file_;
};

// Reads a text file line by line with the launcher's line rules: a line ends at LF or
// CR LF, a CR not followed by LF is dropped, Ctrl-Z where a line begins ends the text and
// inside a line ends the line's content up to the next LF; no length limit.
class TextReader {
 public:
  explicit TextReader(const WinPath& path);  // must exist
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;
  bool AtEnd();
  AnsiString ReadLine();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kv
