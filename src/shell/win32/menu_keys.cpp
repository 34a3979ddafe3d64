/*
 * Passes the web view's key-down events, including system key downs such as those with Alt, to the
 * window's menu bar accelerators, and marks a matched key as handled.
 */
#include "shell/win32/menu_keys.h"

#include "shell/win32/native_menus.h"

namespace velquin::shell::win32 {

void menu_accelerator_key(HWND window, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
    COREWEBVIEW2_KEY_EVENT_KIND kind{};
    UINT key = 0;
    if (!args || FAILED(args->get_KeyEventKind(&kind)) || FAILED(args->get_VirtualKey(&key))) {
        return;
    }
    if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN &&
        kind != COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN) {
        return;
    }
    if (press_menu_accelerator(window, key)) args->put_Handled(TRUE);
}

}  // namespace velquin::shell::win32
