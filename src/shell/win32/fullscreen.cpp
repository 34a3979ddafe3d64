#include "shell/win32/fullscreen.h"

#include <map>

namespace velquin::shell::win32 {
namespace {

struct SavedForm {
    LONG_PTR style = 0;
    WINDOWPLACEMENT placement{};
};

// By window: the form to go back to. A window that went away while full screen leaves a stale
// entry, replaced when a new window with its handle goes full screen.
std::map<HWND, SavedForm>& saved_forms() {
    static std::map<HWND, SavedForm> forms;
    return forms;
}

bool monitor_rect(HWND window, RECT* out) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) return false;
    *out = info.rcMonitor;
    return true;
}

void enter(HWND window) {
    SavedForm form;
    form.style = GetWindowLongPtrW(window, GWL_STYLE);
    form.placement.length = sizeof form.placement;
    RECT monitor{};
    if (!GetWindowPlacement(window, &form.placement) || !monitor_rect(window, &monitor)) return;
    saved_forms()[window] = form;
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    SetWindowLongPtrW(window, GWL_STYLE, (form.style & ~(WS_CAPTION | WS_THICKFRAME)) | WS_POPUP);
    SetWindowPos(window, HWND_TOP, monitor.left, monitor.top, monitor.right - monitor.left,
                 monitor.bottom - monitor.top, SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
}

void leave(HWND window) {
    auto saved = saved_forms().find(window);
    // Made this way, not by going full screen: there is no other form to go back to.
    if (saved == saved_forms().end()) return;
    const SavedForm form = saved->second;
    saved_forms().erase(saved);
    SetWindowLongPtrW(window, GWL_STYLE, form.style);
    SetWindowPlacement(window, &form.placement);
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
}

}  // namespace

bool is_fullscreen(HWND window) {
    const auto style = GetWindowLongPtrW(window, GWL_STYLE);
    RECT frame{}, monitor{};
    if ((style & WS_CAPTION) == WS_CAPTION || IsIconic(window)) return false;
    if (!GetWindowRect(window, &frame) || !monitor_rect(window, &monitor)) return false;
    return frame.left <= monitor.left && frame.top <= monitor.top && frame.right >= monitor.right &&
           frame.bottom >= monitor.bottom;
}

void toggle_fullscreen(HWND window) {
    if (is_fullscreen(window)) {
        leave(window);
    } else {
        enter(window);
    }
}

}  // namespace velquin::shell::win32
