#include "update/version_file.h"

#include <algorithm>
#include <cstring>

#include "platform/files/files.h"

namespace kv {

void ReadLastLine(const WinPath& path, AnsiString& value) {
  TextReader reader(path);
  while (!reader.AtEnd()) value = reader.ReadLine();
}

// Deliberate: ordinal byte order, no numbers: 2.10 is less than 2.2, pinned by
// CompareVersionText.OrdinalByteOrder
int CompareVersionText(const AnsiString& a, const AnsiString& b) {
  const size_t common = std::min(a.size(), b.size());
  // memcmp compares as unsigned bytes: a Czech letter (0x80 and above) beats any ASCII byte.
  if (int c = std::memcmp(a.data(), b.data(), common); c != 0) return c < 0 ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace kv
