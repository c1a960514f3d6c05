/*
 * Turns a program's console line into UTF-8. A locale name is mapped to an iconv code page name,
 * the decoder opens that converter once, and each line then passes unchanged if it is UTF-8
 * already or is converted buffer by buffer. Input that cannot be decoded becomes U+FFFD and does
 * not stop the conversion.
 */
#include "platform/console_text.h"

#include <cerrno>
#include <optional>

#include "platform/text.h"

namespace kv {
namespace {

bool IsUtf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();)
    if (!NextUtf8(text, pos)) return false;
  return true;
}

}  // namespace

const char* ConsoleCodePage(std::string_view locale) {
  const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
  const std::string_view rest = locale.substr(language.size());
  // For "cs_CZ.UTF-8" rest is "_CZ.UTF-8" with the dot at 3, so 2 characters, "CZ", are taken.
  // With no dot or at sign, npos - 1 still exceeds the length and the whole remainder is taken.
  const std::string_view territory =
      rest.starts_with('_') ? rest.substr(1, rest.find_first_of(".@") - 1) : std::string_view();
  // Windows' OEM code page of each language's default locale.
  static const struct {
    const char* language;
    const char* codePage;
  } kPages[] = {
      {"cs", "CP852"}, {"sk", "CP852"}, {"pl", "CP852"}, {"hu", "CP852"}, {"sl", "CP852"},
      {"hr", "CP852"}, {"bs", "CP852"}, {"ro", "CP852"}, {"sq", "CP852"}, {"ru", "CP866"},
      {"uk", "CP866"}, {"be", "CP866"}, {"bg", "CP866"}, {"mk", "CP866"}, {"sr", "CP866"},
      {"kk", "CP866"}, {"el", "CP737"}, {"tr", "CP857"}, {"he", "CP862"}, {"ar", "CP720"},
      {"lt", "CP775"}, {"lv", "CP775"}, {"et", "CP775"}, {"de", "CP850"}, {"fr", "CP850"},
      {"es", "CP850"}, {"it", "CP850"}, {"nl", "CP850"}, {"pt", "CP850"}, {"da", "CP850"},
      {"sv", "CP850"}, {"nb", "CP850"}, {"nn", "CP850"}, {"fi", "CP850"}, {"is", "CP850"},
      {"ja", "CP932"}, {"zh", "CP936"}, {"ko", "CP949"}, {"th", "CP874"}, {"vi", "CP1258"},
  };
  if (language == "en") return territory == "US" || territory.empty() ? "CP437" : "CP850";
  // Checked before the table, whose "zh" row would give CP936.
  if (language == "zh" && (territory == "TW" || territory == "HK")) return "CP950";
  for (const auto& page : kPages)
    if (language == page.language) return page.codePage;
  return "CP437";
}

ConsoleDecoder::ConsoleDecoder(const char* codePage) : cd_(iconv_open("UTF-8", codePage)) {}

ConsoleDecoder::~ConsoleDecoder() {
  if (cd_ != iconv_t(-1)) iconv_close(cd_);
}

void ConsoleDecoder::Append(std::string_view line, std::string& out) const {
  if (IsUtf8(line)) {
    out += line;
    return;
  }
  char* in = const_cast<char*>(line.data());
  std::size_t inLeft = line.size();
  if (cd_ == iconv_t(-1)) {
    // Without the converter only ASCII is certain.
    for (char c : line) {
      if (static_cast<unsigned char>(c) < 0x80)
        out += c;
      else
        out += "\uFFFD";
    }
    return;
  }
  // Drops any shift state that an earlier line left in the shared converter.
  iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  char buffer[1024];
  while (inLeft > 0) {
    char* to = buffer;
    std::size_t toLeft = sizeof buffer;
    const std::size_t done = iconv(cd_, &in, &inLeft, &to, &toLeft);
    out.append(buffer, to);
    // E2BIG only means that the buffer is full: the next round goes on from where iconv left in
    // and inLeft. Any other error skips one byte, so the loop still reaches the end.
    if (done == std::size_t(-1) && errno != E2BIG) {
      // A byte the code page lacks, or a sequence cut at the line's end.
      out += "\uFFFD";
      ++in;
      --inLeft;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
  }
}

}  // namespace kv
