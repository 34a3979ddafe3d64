/*
 * Registers one window class and opens top-level windows, each paired with a WebViewHost that
 * AppState keeps under the window's label. open_window allocates a WindowLink and hands it to the
 * procedure as the creation parameter. window_proc stores the link in the window's user data,
 * looks the view up by label on each message, and frees the link at WM_NCDESTROY. Sizes are
 * logical units, scaled to the DPI and widened by the frame, both when the window is created and
 * for its min/max limits. Closing goes through WM_CLOSE, which may refuse, and then WM_DESTROY,
 * which detaches and closes the view, drops the record and tells the window hooks.
 */
#include "shell/win32/window.h"

#include <shellscalingapi.h>

#include <cmath>
#include <string>

#include "shell/win32/app_state.h"
#include "shell/win32/bridge.h"
#include "shell/win32/desktop_theme.h"
#include "shell/win32/end_requests.h"
#include "shell/win32/native_menus.h"
#include "shell/win32/text16.h"
#include "shell/win32/web_view.h"

namespace velquin::shell::win32 {
namespace {

constexpr const wchar_t* kWindowClass = L"VelquinWindow";
constexpr int kIconResource = 32512;

// What a window's procedure needs; freed with the window.
struct WindowLink {
    AppState* app;
    std::string label;
    WindowOptions options;
};

WindowLink* link_of(HWND window) {
    return reinterpret_cast<WindowLink*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Converts logical units to physical pixels, rounding and never going below 1. For example, 800 at
// 144 DPI gives 1200, and 0.3 at 96 DPI rounds to 0 and is raised to 1.
int scaled(double logical, UINT dpi) {
    double px = std::lround(logical * dpi / 96.0);
    return px < 1 ? 1 : static_cast<int>(px);
}

// Falls back to 96 when the query fails or reports zero, so callers always get a usable DPI.
UINT dpi_of_monitor(HMONITOR monitor) {
    UINT x = 96, y = 96;
    if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y)) || x == 0) return 96;
    return x;
}

// A window without decorations is a bare popup. The sizing border and the maximize box come only
// with resizable.
DWORD style_of(const WindowOptions& o) {
    if (!o.decorations) return WS_POPUP;
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    if (o.resizable) style |= WS_THICKFRAME | WS_MAXIMIZEBOX;
    return style;
}

// The outer size of a window whose client area is the logical size at `dpi`.
SIZE outer_size(double width, double height, DWORD style, DWORD ex_style, UINT dpi) {
    RECT rect{0, 0, scaled(width, dpi), scaled(height, dpi)};
    AdjustWindowRectExForDpi(&rect, style, FALSE, ex_style, dpi);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// Each limit is set only for the axes the options give. The other axis is filled with 1 or 32000
// just to call outer_size, and its result is discarded. For example, min_width 400 at 96 DPI sets
// ptMinTrackSize.x to 400 plus the frame width and leaves y as the system supplied it.
void min_max_info(HWND window, const WindowOptions& o, MINMAXINFO* info) {
    UINT dpi = GetDpiForWindow(window);
    if (dpi == 0) dpi = 96;
    DWORD style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    DWORD ex_style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    if (o.min_width || o.min_height) {
        SIZE min =
            outer_size(o.min_width.value_or(1), o.min_height.value_or(1), style, ex_style, dpi);
        if (o.min_width) info->ptMinTrackSize.x = min.cx;
        if (o.min_height) info->ptMinTrackSize.y = min.cy;
    }
    if (o.max_width || o.max_height) {
        SIZE max = outer_size(o.max_width.value_or(32000), o.max_height.value_or(32000), style,
                              ex_style, dpi);
        if (o.max_width) info->ptMaxTrackSize.x = max.cx;
        if (o.max_height) info->ptMaxTrackSize.y = max.cy;
    }
}

// The link is absent before WM_NCCREATE stores it (WM_GETMINMAXINFO can arrive earlier) and after
// WM_NCDESTROY clears it. In both cases messages get default handling.
LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcW(window, message, wparam, lparam);
    }
    WindowLink* link = link_of(window);
    if (!link) return DefWindowProcW(window, message, wparam, lparam);
    AppState& app = *link->app;
    // The view is looked up by label each time because the record is added only after
    // CreateWindowExW returns and is removed at WM_DESTROY. Messages outside that span find no
    // view.
    auto view = [&]() -> WebViewHost* {
        auto record = app.find_window(link->label);
        return record && record->view ? record->view.get() : nullptr;
    };
    // Menu messages are consumed here, before any case below sees them.
    if (handle_menu_message(window, message, wparam, lparam)) return 0;
    switch (message) {
        case WM_SIZE:
            if (auto* v = view()) v->fit_to_window();
            return 0;
        case WM_DPICHANGED: {
            // The system's suggestion keeps the window's logical size on the new monitor.
            const auto* r = reinterpret_cast<const RECT*>(lparam);
            SetWindowPos(window, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            if (auto* v = view()) v->fit_to_window();
            return 0;
        }
        case WM_MOVE:
        case WM_MOVING:
            // After telling the view, this breaks to DefWindowProcW, so the system still handles
            // the move.
            if (auto* v = view()) v->parent_moved();
            break;
        case WM_SETFOCUS:
            if (auto* v = view()) v->take_focus();
            return 0;
        case WM_GETMINMAXINFO:
            min_max_info(window, link->options, reinterpret_cast<MINMAXINFO*>(lparam));
            return 0;
        case WM_CLOSE:
            // A window that is not closable ignores the request, with no event. Otherwise the
            // hooks hear CloseRequested, and the window is then destroyed whatever they do.
            if (!link->options.closable) return 0;
            emit_window_event(app, link->label, WindowEvent::CloseRequested);
            DestroyWindow(window);
            return 0;
        case WM_SETTINGCHANGE:
            desktop_settings_changed();
            break;
        case WM_QUERYENDSESSION:
            // Always lets the session end. The shutdown work runs at WM_ENDSESSION, and only when
            // wparam says the session really ends.
            return TRUE;
        case WM_ENDSESSION:
            if (wparam) end_for_session(app);
            return 0;
        case WM_DESTROY: {
            // Order matters here. The bridge detaches from the view before the view closes, and
            // the record is removed before the hooks hear Destroyed, so a hook can no longer find
            // the window.
            std::string label = link->label;
            if (auto record = app.find_window(label)) {
                if (app.bridge && record->view) app.bridge->detach(*record->view);
                if (record->view) record->view->close();
            }
            app.remove_window(label);
            emit_window_event(app, label, WindowEvent::Destroyed);
            return 0;
        }
        case WM_NCDESTROY:
            // User data is cleared before the delete, so any later message finds no link rather
            // than freed memory.
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            delete link;
            return DefWindowProcW(window, message, wparam, lparam);
        default:
            break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

HICON program_icon(int size_metric) {
    const int size = GetSystemMetrics(size_metric);
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconResource),
                                         IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

}  // namespace

Result<void> register_window_classes() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = window_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    wc.hbrBackground = CreateSolidBrush(kPageBackground);
    wc.hIcon = program_icon(SM_CXICON);
    wc.hIconSm = program_icon(SM_CXSMICON);
    if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
    wc.lpszClassName = kWindowClass;
    // An already registered class counts as success, so a second call is harmless.
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return make_error("cannot register the window class: error " +
                          std::to_string(GetLastError()));
    }
    return {};
}

Result<void> open_window(AppState& app, const WindowOptions& options) {
    // Empty and duplicate labels are rejected before anything native is created.
    if (options.label.empty()) return make_error("a window needs a label");
    if (app.has_window(options.label)) {
        return make_error("a window with label `" + options.label + "` already exists");
    }
    const DWORD style = style_of(options);
    DWORD ex_style = 0;
    if (options.always_on_top) ex_style |= WS_EX_TOPMOST;
    if (options.skip_taskbar) ex_style |= WS_EX_TOOLWINDOW;

    // Sized for the monitor it opens on, centred in that monitor's work area.
    HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    // The monitor is the one at screen point 0,0, falling back to the primary, and sizing uses its
    // DPI. For example, 800×600 at 120 DPI gives a 1000×750 client area plus the frame.
    const UINT dpi = dpi_of_monitor(monitor);
    const SIZE size = outer_size(options.width, options.height, style, ex_style, dpi);
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
    if (options.center) {
        const RECT& work = info.rcWork;
        // Worked example: a work area starting at 0 and 1920 wide, with a window 1000 wide, gives
        // x = 460. A window larger than the area is pinned to the area's top-left corner instead
        // of starting off-screen.
        x = work.left + ((work.right - work.left) - size.cx) / 2;
        y = work.top + ((work.bottom - work.top) - size.cy) / 2;
        if (x < work.left) x = work.left;
        if (y < work.top) y = work.top;
    }

    // The window owns the link from WM_NCCREATE on, and the procedure deletes it at WM_NCDESTROY.
    // It is deleted here when creation fails.
    auto* link = new WindowLink{&app, options.label, options};
    HWND window =
        CreateWindowExW(ex_style, kWindowClass, wide(options.title).c_str(), style, x, y, size.cx,
                        size.cy, nullptr, nullptr, GetModuleHandleW(nullptr), link);
    if (!window) {
        delete link;
        return make_error("cannot create the window: error " + std::to_string(GetLastError()));
    }
    // The frame's close button and system menu item then show that the window refuses closing.
    if (!options.closable) EnableMenuItem(GetSystemMenu(window, FALSE), SC_CLOSE, MF_GRAYED);
    // The record is added before start, so anything that runs during start can find the view by
    // label.
    auto view = std::make_shared<WebViewHost>(app, options, window);
    app.add_window(options.label, WindowRecord{window, view});
    view->start();

    if (options.visible) {
        // With focus off, the window shows without activation, and that choice replaces the
        // maximized state.
        int show = options.maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
        if (!options.focus) show = SW_SHOWNOACTIVATE;
        ShowWindow(window, show);
        UpdateWindow(window);
        if (options.focus) present_window(window);
    }
    return {};
}

void request_close(AppState& app, const std::string& label) {
    // SendMessageW runs the WM_CLOSE case synchronously, so the closable check and the
    // CloseRequested event apply just as for the frame's button. An unknown label does nothing.
    if (auto record = app.find_window(label)) SendMessageW(record->window, WM_CLOSE, 0, 0);
}

void present_window(HWND window) {
    // A minimized window is restored first, so the foreground and the focus land on a visible
    // window.
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
    SetFocus(window);
}

void emit_window_event(AppState& app, const std::string& label, WindowEvent event) {
    Window window{label, app.handle()};
    // Hooks run in order, and empty entries are skipped.
    for (const auto& hook : app.window_hooks) {
        if (hook) hook(window, event);
    }
}

}  // namespace velquin::shell::win32
