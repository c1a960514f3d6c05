#pragma once
// The clock as people read it: for log lines and the names of set-aside files.
#include <string>

namespace kv {

// The current local time written by strftime's `format` ("%Y-%m-%d %H:%M:%S").
std::string LocalTimeText(const char* format);

}  // namespace kv
