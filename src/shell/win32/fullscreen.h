#pragma once
// A window's full-screen form: borderless over its whole monitor, and back to the style and
// placement it had before. Main thread.
#include <windows.h>

namespace velquin::shell::win32 {

// The window covers its whole monitor without a caption.
bool is_fullscreen(HWND window);

void toggle_fullscreen(HWND window);

}  // namespace velquin::shell::win32
