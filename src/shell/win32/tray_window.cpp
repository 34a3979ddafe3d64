/*
 * Runs one hidden window shared by all tray icons, and a process-wide map from 16-bit ids to the
 * trays that own them. tray_window creates the window on first use. register_tray hands out the
 * lowest free id, and tray_proc routes each message by that id: icon events by the high word of
 * lparam, timers by the timer id. TaskbarCreated goes to every tray still registered. The map
 * holds raw pointers it does not own, so a tray must unregister before it is destroyed.
 */
#include "shell/win32/tray_window.h"

#include <windowsx.h>

#include <map>
#include <string>

#include "shell/win32/native_tray.h"

namespace velquin::shell::win32 {
namespace {

constexpr const wchar_t* kTrayClass = L"VelquinTrayWindow";
// Version 4 puts the icon id in the high word of lparam, so an id must fit in 16 bits. Id 3
// arrives as HIWORD(lparam) == 3.
constexpr UINT kMaxTrayId = 0xffff;

// The map is built on first use inside the function, so it exists before any tray registers.
std::map<UINT, Win32NativeTray*>& trays() {
    static std::map<UINT, Win32NativeTray*> all;
    return all;
}

UINT taskbar_created() {
    static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

LRESULT CALLBACK tray_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kTrayCallback) {
        // Version 4: the event and the icon's id in lparam, the point in wparam.
        if (auto* tray = find_tray(HIWORD(lparam))) {
            // The point's x and y are signed 16-bit halves of wparam. Positions left of or above
            // the primary monitor therefore come out negative.
            tray->on_notify(LOWORD(lparam), POINT{GET_X_LPARAM(wparam), GET_Y_LPARAM(wparam)});
        }
        return 0;
    }
    if (message == WM_TIMER) {
        // Timer ids are looked up as tray ids, so a tray's hover timer has to use that tray's own
        // id.
        if (auto* tray = find_tray(static_cast<UINT>(wparam))) tray->on_hover_check();
        return 0;
    }
    // The message != 0 test keeps a failed registration (value 0) from matching WM_NULL.
    if (message != 0 && message == taskbar_created()) {
        // Explorer started again with an empty notification area. Copied: a re-add may call out.
        auto all = trays();
        for (auto& [id, tray] : all) {
            // The re-check skips a tray that an earlier callback in this loop unregistered or
            // replaced under the same id.
            if (find_tray(id) == tray) tray->on_taskbar_created();
        }
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

Result<HWND> tray_window() {
    static HWND window = nullptr;
    // The handle is cached only after success, so a failed attempt is retried on the next call.
    if (window) return window;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = tray_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kTrayClass;
    // An existing class is accepted, so a retry after a failed CreateWindowExW registers nothing
    // twice.
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return make_error("cannot register the tray window class: error " +
                          std::to_string(GetLastError()));
    }
    // Registers the message before the window exists, so its value is fixed before any broadcast
    // can reach tray_proc.
    taskbar_created();
    // A top-level window, never shown: message-only windows miss the TaskbarCreated broadcast.
    window = CreateWindowExW(WS_EX_TOOLWINDOW, kTrayClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window) {
        return make_error("cannot create the tray window: error " + std::to_string(GetLastError()));
    }
    return window;
}

UINT register_tray(Win32NativeTray& tray) {
    auto& all = trays();
    for (UINT id = 1; id <= kMaxTrayId; ++id) {
        // emplace never overwrites, so the first id not in the map wins. If 1 and 3 are taken, the
        // next tray gets 2.
        if (all.emplace(id, &tray).second) return id;
    }
    // 0 means all 65535 ids are in use, and 0 is never handed out as an id.
    return 0;
}

void unregister_tray(UINT id) {
    // Erasing an id that is not present does nothing.
    trays().erase(id);
}

Win32NativeTray* find_tray(UINT id) {
    auto& all = trays();
    auto it = all.find(id);
    return it == all.end() ? nullptr : it->second;
}

}  // namespace velquin::shell::win32
