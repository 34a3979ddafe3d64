#pragma once
// The one hidden window of the process that receives every tray icon's notifications, and the
// icons registered under it by id. Main thread.
#include <windows.h>

#include <cstdint>

#include "common/result.h"

namespace velquin::shell::win32 {

class Win32NativeTray;

// The icons' callback message.
inline constexpr UINT kTrayCallback = WM_APP + 0x54;

// Made on first use.
Result<HWND> tray_window();

// A free id for the icon (ids fit the 16 bits version 4 gives them), and its end.
UINT register_tray(Win32NativeTray& tray);
void unregister_tray(UINT id);
Win32NativeTray* find_tray(UINT id);

}  // namespace velquin::shell::win32
