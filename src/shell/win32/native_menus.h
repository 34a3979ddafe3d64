#pragma once
// The menu model on Win32: windows' menu bars that follow every change to the nodes they show,
// context menus, and the clicks and accelerator keys that reach the model. Main thread.
#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "common/result.h"
#include "shell/builtin_host.h"
#include "shell/menu_model.h"
#include "shell/win32/accelerator_keys.h"

namespace velquin::shell::win32 {

// The window's menu bar (null: none). Later changes to the model reach it on the message loop,
// once per burst of changes.
void set_menu_bar(HWND window, const std::string& label, const std::shared_ptr<MenuNode>& menu);

// A context menu over the window, at `at` (a point of the web view in the page's CSS pixels;
// the web view's origin in the client area and its scale place it), else at the pointer.
// Returns once the menu has closed, after the click on the picked item, if any.
Result<void> popup_context_menu(HWND window, const std::string& label,
                                const std::shared_ptr<MenuNode>& menu,
                                std::optional<BuiltinHost::PagePoint> at, POINT view_origin,
                                double scale);

// Shows the menu at the screen point until it closes; a picked item's click then runs, in the
// window `label` (none: the window of the page that made the item).
void track_popup(HWND owner, const std::shared_ptr<MenuNode>& menu, POINT screen,
                 const std::optional<std::string>& label);

// The window procedure's share: clicks in the bar, accelerator keys while the window itself has
// the focus, and the bar's end with the window. True when the message was handled.
bool handle_menu_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// A key pressed in the window or its web view: the first enabled item of the window's bar whose
// accelerator it is gets clicked. True when one did.
bool press_menu_accelerator(HWND window, UINT key, const HeldModifiers& held);
bool press_menu_accelerator(HWND window, UINT key);

}  // namespace velquin::shell::win32
