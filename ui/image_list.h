#pragma once
// ImageList1: the 15 menu pictures (16 x 16), and the application icon (the emblem, picture 1,
// drawn from resources/kelvarra-client.svg).
#include <QIcon>

namespace kv {

inline constexpr int ImageCount = 15;
QIcon ImageList1(int index);
QIcon ApplicationIcon();

}  // namespace kv
