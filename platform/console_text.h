#pragma once
// What a started program prints. Wine writes a Windows program's console lines in the OEM
// code page of the locale it runs under (852 under Czech, 866 under Russian), while its
// own messages and those of Linux programs are UTF-8. The log stays UTF-8: a line that is
// not UTF-8 is decoded from that code page.
#include <iconv.h>

#include <string>
#include <string_view>

namespace kv {

// The console code page's iconv name for a locale name as LC_CTYPE takes it
// ("cs_CZ.UTF-8" -> "CP852"; "C" and unknown languages -> "CP437", as in Wine).
const char* ConsoleCodePage(std::string_view locale);

class ConsoleDecoder {
 public:
  // Opened here, so that decoding needs no more than the conversion itself (it runs in a
  // child forked from the launcher).
  explicit ConsoleDecoder(const char* codePage);
  ~ConsoleDecoder();
  ConsoleDecoder(const ConsoleDecoder&) = delete;
  ConsoleDecoder& operator=(const ConsoleDecoder&) = delete;

  // Appends `line` to `out` as UTF-8: as it stands when it is UTF-8, else decoded (a byte
  // the code page does not map becomes U+FFFD).
  void Append(std::string_view line, std::string& out) const;

 private:
  iconv_t cd_;
};

}  // namespace kv
