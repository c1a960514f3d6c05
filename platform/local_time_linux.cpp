/*
 * Formats the local time in a 64-byte buffer; text that does not fit comes back empty.
 */
#include "platform/local_time.h"

#include <ctime>

namespace kv {

std::string LocalTimeText(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  const std::size_t length = std::strftime(text, sizeof text, format, &local);
  return std::string(text, length);
}

}  // namespace kv
