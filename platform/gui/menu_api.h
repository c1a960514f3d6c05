#pragma once
// The menu-item calls the main window uses to right-justify an item of its menu bar.
#include <cstdint>

class QMenuBar;

namespace kv {

inline constexpr std::uint32_t MIIM_TYPE = 0x10;
inline constexpr std::uint32_t MFT_RIGHTJUSTIFY = 0x4000;

struct MENUITEMINFOA {
  std::uint32_t cbSize;
  std::uint32_t fMask;
  std::uint32_t fType;
  std::uint32_t fState;
  std::uint32_t wID;
  void* hSubMenu;
  void* hbmpChecked;
  void* hbmpUnchecked;
  void* dwItemData;
  char* dwTypeData;
  std::uint32_t cch;
};

// By position when `byPosition` is non-zero. False on failure.
bool GetMenuItemInfoA(QMenuBar* menu, int item, int byPosition, MENUITEMINFOA* info);
bool SetMenuItemInfoA(QMenuBar* menu, int item, int byPosition, const MENUITEMINFOA* info);
bool DrawMenuBar(QMenuBar* menu);

}  // namespace kv
