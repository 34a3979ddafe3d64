#pragma once
// The web view's accelerator keys for the window's menu bar. Main thread.
#include <windows.h>

#include "shell/win32/webview2.h"

namespace velquin::shell::win32 {

// A key down that is an accelerator of the window's menu bar clicks its item and is marked
// handled, so that the page does not get it too.
void menu_accelerator_key(HWND window, ICoreWebView2AcceleratorKeyPressedEventArgs* args);

}  // namespace velquin::shell::win32
