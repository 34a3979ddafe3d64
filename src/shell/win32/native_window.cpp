/*
 * Answers window questions and runs standard menu actions for one Win32 window. It reads the live
 * state, styles, DWM frame and DPI on each call instead of caching them. Editing actions go to the
 * web view as a script that runs execCommand in the focused frame. Without a view, editing actions
 * do nothing and the web view's area falls back to the client area.
 */
#include "shell/win32/native_window.h"

#include <dwmapi.h>

#include <string>
#include <utility>

#include "shell/win32/fullscreen.h"
#include "shell/win32/monitors.h"
#include "shell/win32/text16.h"
#include "shell/win32/web_view.h"

namespace velquin::shell::win32 {
namespace {

ScreenRect rect_of(const RECT& r) {
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

bool has_style(HWND window, LONG_PTR bits) {
    // All requested bits must be set, so a pair such as thick frame plus maximize box needs both.
    return (GetWindowLongPtrW(window, GWL_STYLE) & bits) == bits;
}

bool close_enabled(HWND window) {
    // A class style that disables close overrides the system menu.
    if (GetClassLongPtrW(window, GCL_STYLE) & CS_NOCLOSE) return false;
    // A window without a system menu (a borderless one) still closes from the keyboard.
    HMENU menu = GetSystemMenu(window, FALSE);
    if (!menu) return true;
    UINT state = GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND);
    // GetMenuState gives -1 when the menu has no close item, and that counts as not closable.
    return state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED));
}

// In the focused document, down through the frames the page can reach.
std::string editing_script(const char* command) {
    // The command is pasted into the script as it is; run_standard passes only fixed names such as
    // "selectAll".
    return std::string(
               "(() => { let d = document;"
               " while (d.activeElement && d.activeElement.contentDocument)"
               " d = d.activeElement.contentDocument;"
               " d.execCommand('") +
           command + "'); })();";
}

}  // namespace

Win32NativeWindow::Win32NativeWindow(HWND window, std::shared_ptr<WebViewHost> view,
                                     config::AppIdentity identity)
    : window_(window), view_(std::move(view)), identity_(std::move(identity)) {}

std::string Win32NativeWindow::title() const {
    int length = GetWindowTextLengthW(window_);
    // One extra character for the terminator; the string is then cut to what was actually copied.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window_, text.data(), length + 1)));
    return narrow(text);
}

ScreenRect Win32NativeWindow::inner() const {
    RECT client{};
    GetClientRect(window_, &client);
    POINT origin{0, 0};
    ClientToScreen(window_, &origin);
    // The client rectangle starts at (0, 0), so right and bottom are the width and the height.
    return {origin.x, origin.y, client.right, client.bottom};
}

ScreenRect Win32NativeWindow::outer() const {
    // The visible frame: the window's rectangle also holds the invisible resize borders.
    RECT frame{};
    if (SUCCEEDED(
            DwmGetWindowAttribute(window_, DWMWA_EXTENDED_FRAME_BOUNDS, &frame, sizeof frame))) {
        return rect_of(frame);
    }
    // Falls back to GetWindowRect, borders included, when DWM cannot give the frame.
    GetWindowRect(window_, &frame);
    return rect_of(frame);
}

double Win32NativeWindow::scale_factor() const {
    UINT dpi = GetDpiForWindow(window_);
    // Zero DPI means the query failed; 120 DPI gives 1.25.
    return dpi ? dpi / 96.0 : 1.0;
}

bool Win32NativeWindow::has(WindowFlag flag) const {
    switch (flag) {
        case WindowFlag::Fullscreen:
            return is_fullscreen(window_);
        case WindowFlag::Minimized:
            return IsIconic(window_);
        case WindowFlag::Maximized:
            return IsZoomed(window_);
        case WindowFlag::Focused:
            return GetForegroundWindow() == window_;
        case WindowFlag::Decorated:
            return has_style(window_, WS_CAPTION);
        case WindowFlag::Resizable:
            return has_style(window_, WS_THICKFRAME);
        case WindowFlag::Maximizable:
            // As on Linux: a fixed-size window cannot be maximised.
            return has_style(window_, WS_THICKFRAME | WS_MAXIMIZEBOX);
        case WindowFlag::Minimizable:
            return has_style(window_, WS_MINIMIZEBOX);
        case WindowFlag::Closable:
            return close_enabled(window_);
        case WindowFlag::Visible:
            return IsWindowVisible(window_);
        case WindowFlag::Enabled:
            return IsWindowEnabled(window_);
        case WindowFlag::AlwaysOnTop:
            return (GetWindowLongPtrW(window_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    }
    // Reached only with a value outside the enumeration.
    return false;
}

void Win32NativeWindow::toggle_maximize() {
    // A fixed-size window, or one without a maximize box, is left as it is.
    if (!has(WindowFlag::Maximizable)) return;
    ShowWindow(window_, IsZoomed(window_) ? SW_RESTORE : SW_MAXIMIZE);
}

std::optional<MonitorFacts> Win32NativeWindow::monitor() const {
    // None when the window is on no monitor, as MONITOR_DEFAULTTONULL asks.
    return monitor_facts(MonitorFromWindow(window_, MONITOR_DEFAULTTONULL));
}

ScreenRect Win32NativeWindow::web_view() const {
    if (view_) {
        // The view's bounds as rect_of converts them; without bounds, the whole client area at
        // origin (0, 0).
        if (auto bounds = view_->bounds()) return rect_of(*bounds);
    }
    RECT client{};
    GetClientRect(window_, &client);
    return rect_of(client);
}

void Win32NativeWindow::toggle_devtools() {
    if (view_) view_->open_devtools();
}

void Win32NativeWindow::run_standard(StandardItem item) {
    switch (item) {
        case StandardItem::Undo:
            return run_editing("undo");
        case StandardItem::Redo:
            return run_editing("redo");
        case StandardItem::Cut:
            return run_editing("cut");
        case StandardItem::Copy:
            return run_editing("copy");
        case StandardItem::Paste:
            return run_editing("paste");
        case StandardItem::SelectAll:
            return run_editing("selectAll");
        case StandardItem::Minimize:
            ShowWindow(window_, SW_MINIMIZE);
            return;
        case StandardItem::Maximize:
            return toggle_maximize();
        case StandardItem::Fullscreen:
            return toggle_fullscreen(window_);
        case StandardItem::CloseWindow:
            // Posted, so that the menu has finished with its item before the window goes.
            PostMessageW(window_, WM_CLOSE, 0, 0);
            return;
        case StandardItem::About:
            return show_about();
        // A separator item has no action.
        case StandardItem::Separator:
            return;
    }
}

void Win32NativeWindow::run_editing(const char* command) {
    // Without a view, the command is dropped.
    if (view_) view_->run_script(editing_script(command));
}

void Win32NativeWindow::show_about() {
    // The title is a fixed prefix before the product name; the box blocks until it is dismissed.
    const std::wstring title = wide("关于 " + identity_.product_name);
    const std::wstring text = wide(identity_.product_name + " " + identity_.version);
    MessageBoxW(window_, text.c_str(), title.c_str(), MB_OK | MB_ICONINFORMATION);
}

}  // namespace velquin::shell::win32
