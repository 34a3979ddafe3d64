/*
 * Shows a menu model as a modal popup, at a page point or at the pointer, and runs the picked
 * item's click only after the menu has closed and been destroyed.
 */
#include <cmath>

#include "shell/win32/menu_build.h"
#include "shell/win32/native_menus.h"

namespace velquin::shell::win32 {

void track_popup(HWND owner, const std::shared_ptr<MenuNode>& menu, POINT screen,
                 const std::optional<std::string>& label) {
    std::shared_ptr<MenuNode> picked;
    {
        BuiltMenu built(*menu, BuiltMenu::Kind::Popup);
        if (!built.handle()) return;
        // The pick comes back here rather than as WM_COMMAND, so it is handled after the close.
        const UINT command = static_cast<UINT>(
            TrackPopupMenuEx(built.handle(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON,
                             screen.x, screen.y, owner, nullptr));
        // TrackPopupMenuEx returns 0 when nothing is picked, and node(0) is null.
        picked = built.node(command);
    }
    if (picked) menu_item_clicked(*picked, label);
}

Result<void> popup_context_menu(HWND window, const std::string& label,
                                const std::shared_ptr<MenuNode>& menu,
                                std::optional<BuiltinHost::PagePoint> at, POINT view_origin,
                                double scale) {
    if (!IsWindowVisible(window)) return make_error("the window is not shown");
    POINT point{};
    if (at) {
        // CSS pixels times the scale, rounded, plus the view's offset in the client area: at
        // (10.4, 20) with scale 1.5 and origin (0, 30) this gives (16, 60) before conversion to
        // the screen.
        point.x = view_origin.x + static_cast<LONG>(std::lround(at->x * scale));
        point.y = view_origin.y + static_cast<LONG>(std::lround(at->y * scale));
        ClientToScreen(window, &point);
    } else {
        GetCursorPos(&point);
    }
    track_popup(window, menu, point, label);
    return {};
}

}  // namespace velquin::shell::win32
