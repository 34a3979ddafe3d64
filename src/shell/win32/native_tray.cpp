/*
 * Drives one notification-area icon through Shell_NotifyIconW with version 4 events.
 * make_win32_tray registers the tray with the shared tray window to get an id, which is also the
 * hover timer's id, and a serial that is never reused. Later calls from the tray window arrive
 * through on_notify, on_hover_check and on_taskbar_created. Icon changes carry a rising request
 * number, so a picture scaled on a worker thread is dropped if a newer one was asked for in the
 * meantime. The icon handle is destroyed only when owns_icon_ says it was made here.
 */
#include "shell/win32/native_tray.h"

#include <shellapi.h>

#include <atomic>
#include <cwchar>
#include <filesystem>
#include <utility>

#include "log/log.h"
#include "shell/win32/native_menus.h"
#include "shell/win32/text16.h"
#include "shell/win32/tray_window.h"

namespace velquin::shell::win32 {
namespace {

constexpr int kIconResource = 32512;
constexpr UINT kHoverCheckMs = 100;

// Shared by all trays, so a reused id can still be told apart by its serial.
std::atomic<std::uint64_t> next_serial{1};

Json position(POINT at) {
    return {{"x", at.x}, {"y", at.y}};
}

struct MouseEvent {
    UINT message;
    const char* type;
    const char* button;
    const char* state;  // null for a double click
};
// Maps each mouse message reported for the icon to the event type, button and state sent to
// events_.
constexpr MouseEvent kMouseEvents[] = {
    {WM_LBUTTONDOWN, "Click", "Left", "Down"},
    {WM_LBUTTONUP, "Click", "Left", "Up"},
    {WM_RBUTTONDOWN, "Click", "Right", "Down"},
    {WM_RBUTTONUP, "Click", "Right", "Up"},
    {WM_MBUTTONDOWN, "Click", "Middle", "Down"},
    {WM_MBUTTONUP, "Click", "Middle", "Up"},
    {WM_LBUTTONDBLCLK, "DoubleClick", "Left", nullptr},
    {WM_RBUTTONDBLCLK, "DoubleClick", "Right", nullptr},
    {WM_MBUTTONDBLCLK, "DoubleClick", "Middle", nullptr},
};

}  // namespace

std::wstring fit_tooltip(const std::string& text) {
    // szTip holds 128 wide characters, which leaves 127 for text after the terminator. A 130-unit
    // text is cut to 127 units, or to 126 when the 127th unit is a lead surrogate.
    constexpr std::size_t kRoom = sizeof(NOTIFYICONDATAW::szTip) / sizeof(wchar_t) - 1;
    std::wstring tip = wide(text);
    if (tip.size() <= kRoom) return tip;
    tip.resize(kRoom);
    // Half of a surrogate pair would show as a broken character.
    if (tip.back() >= 0xd800 && tip.back() <= 0xdbff) tip.pop_back();
    return tip;
}

Win32NativeTray::Win32NativeTray(BuiltinHost& host, std::function<void(Json)> events,
                                 std::string icon_dir)
    : host_(host), events_(std::move(events)), icon_dir_(std::move(icon_dir)) {}

Win32NativeTray::~Win32NativeTray() {
    // The icon leaves the notification area before its id is released and its icon handle is
    // destroyed.
    if (added_) notify(NIM_DELETE);
    if (hovering_) KillTimer(window_, id_);
    if (id_) unregister_tray(id_);
    if (icon_ && owns_icon_) DestroyIcon(icon_);
}

bool Win32NativeTray::notify(DWORD message) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window_;
    data.uID = id_;
    // Every call sends the icon, tip and callback together, so NIM_MODIFY refreshes all three at
    // once.
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
    data.uCallbackMessage = kTrayCallback;
    data.hIcon = icon_;
    // The zeroed struct keeps the last character as the terminator.
    std::wcsncpy(data.szTip, tooltip_.c_str(), std::size(data.szTip) - 1);
    data.uVersion = NOTIFYICON_VERSION_4;
    return Shell_NotifyIconW(message, &data) != FALSE;
}

void Win32NativeTray::add() {
    added_ = notify(NIM_ADD);
    // Without version 4 the events would come in the old form, without the icon's position.
    if (added_ && !notify(NIM_SETVERSION)) log::log_line("tray icon: version 4 refused");
    // A refused icon leaves added_ false; on_taskbar_created tries again when the notification
    // area announces itself.
    if (!added_) log::log_line("tray icon: the notification area refused the icon");
}

Result<void> Win32NativeTray::show_icon(std::uint64_t request, const IconPixels* pixels) {
    // Stale requests still succeed, so their callers are not told of an error.
    if (request != icon_request_) return {};  // a later picture replaced it
    HICON made = nullptr;
    bool owned = true;
    if (pixels) {
        made = make_icon(*pixels);
        if (!made) {
            return make_error("the tray icon cannot be made: error " +
                              std::to_string(GetLastError()));
        }
    } else {
        const int size = GetSystemMetrics(SM_CXSMICON);
        made = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr),
                                             MAKEINTRESOURCEW(kIconResource), IMAGE_ICON, size,
                                             size, LR_DEFAULTCOLOR));
        if (!made) {
            made = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION, shared
            // The shared system icon must never reach DestroyIcon, hence owned is false.
            owned = false;
        }
    }
    HICON old = std::exchange(icon_, made);
    const bool owned_old = std::exchange(owns_icon_, owned);
    if (added_) notify(NIM_MODIFY);
    // The shell is given the new icon before the old one is destroyed, so it never holds a freed
    // handle.
    if (old && owned_old) DestroyIcon(old);
    return {};
}

Result<void> Win32NativeTray::set_icon(std::shared_ptr<const Image> icon) {
    // Taking the number here supersedes any set_icon_later that is still scaling.
    const std::uint64_t request = ++icon_request_;
    if (!icon) return show_icon(request, nullptr);
    const IconPixels pixels = scale_icon(*icon, GetSystemMetrics(SM_CXSMICON), false);
    return show_icon(request, &pixels);
}

void Win32NativeTray::set_icon_later(std::shared_ptr<const Image> icon, Responder respond) {
    const std::uint64_t request = ++icon_request_;
    if (!icon) {
        if (auto shown = show_icon(request, nullptr); !shown) return respond.reject(shown.error());
        return respond.resolve(nullptr);
    }
    // The worker gets copies, and the main-thread task looks the tray up again by id and then
    // checks the serial, because the tray may have been destroyed and its id given to another.
    BuiltinHost* host = &host_;
    const UINT id = id_;
    const std::uint64_t serial = serial_;
    const int size = GetSystemMetrics(SM_CXSMICON);
    host_.tasks().spawn([host, id, serial, request, size, icon = std::move(icon), respond] {
        auto pixels = std::make_shared<IconPixels>(scale_icon(*icon, size, false));
        const bool posted = host->run_on_main([id, serial, request, pixels, respond] {
            Win32NativeTray* tray = find_tray(id);
            if (!tray || tray->serial_ != serial)
                return respond.reject("the tray icon was removed");
            if (auto shown = tray->show_icon(request, pixels.get()); !shown) {
                return respond.reject(shown.error());
            }
            respond.resolve(nullptr);
        });
        // When the main loop no longer accepts tasks, the promise is still settled.
        if (!posted) respond.reject("the application is exiting");
    });
}

void Win32NativeTray::set_menu(std::shared_ptr<MenuNode> menu) {
    menu_ = std::move(menu);
}

void Win32NativeTray::set_tooltip(const std::string& text) {
    tooltip_ = fit_tooltip(text);
    if (added_) notify(NIM_MODIFY);
}

void Win32NativeTray::set_title(const std::string& text) {
    title_ = text;  // the notification area shows no title
}

void Win32NativeTray::set_visible(bool visible) {
    visible_ = visible;
    // visible_ is kept so that a restarted notification area re-adds the icon only when it is
    // wanted.
    if (visible && !added_) add();
    if (!visible && added_) {
        notify(NIM_DELETE);
        added_ = false;
    }
}

Result<void> Win32NativeTray::set_icon_dir(std::string dir) {
    // No file is written on Windows; the folder is only checked as on the other hosts.
    if (dir.find('\0') != std::string::npos) return make_error("the path holds a NUL character");
    // The path is checked as UTF-16, the form Windows reads it in.
    if (!std::filesystem::path(wide(dir)).is_absolute()) {
        return make_error("the folder \"" + dir + "\" is not an absolute path");
    }
    icon_dir_ = std::move(dir);
    return {};
}

void Win32NativeTray::on_notify(UINT event, POINT at) {
    for (const auto& m : kMouseEvents) {
        if (m.message != event) continue;
        Json payload = {{"type", m.type}, {"button", m.button}, {"position", position(at)}};
        if (m.state) payload["buttonState"] = m.state;
        events_(payload);
        return;
    }
    // The first move after a Leave sends Enter and starts a timer under the icon's id; later moves
    // only update the point until on_hover_check sends Leave.
    if (event == WM_MOUSEMOVE) {
        hovered_at_ = at;
        if (hovering_) return;
        hovering_ = true;
        SetTimer(window_, id_, kHoverCheckMs, nullptr);
        events_(Json{{"type", "Enter"}, {"position", position(at)}});
        return;
    }
    if (event == WM_CONTEXTMENU && menu_) {
        // Without the foreground the menu would not close on a click elsewhere.
        SetForegroundWindow(window_);
        const HWND window = window_;
        auto menu = menu_;  // the click may remove the icon
        track_popup(window, menu, at, std::nullopt);
        // Posted to the copied window rather than window_, since this tray may be gone once
        // track_popup returns.
        PostMessageW(window, WM_NULL, 0, 0);
    }
}

void Win32NativeTray::on_hover_check() {
    POINT cursor{};
    GetCursorPos(&cursor);
    NOTIFYICONIDENTIFIER icon{};
    icon.cbSize = sizeof icon;
    icon.hWnd = window_;
    icon.uID = id_;
    RECT rect{};
    if (FAILED(Shell_NotifyIconGetRect(&icon, &rect))) {
        // Where the system does not say, the icon's size around the last point it reported.
        const int half = GetSystemMetrics(SM_CXSMICON);
        // The box reaches the small icon's size on each side: with a size of 16 and a last point
        // of (100, 200) it runs from (84, 184) to (116, 216).
        rect = {hovered_at_.x - half, hovered_at_.y - half, hovered_at_.x + half,
                hovered_at_.y + half};
    }
    if (PtInRect(&rect, cursor)) return;
    KillTimer(window_, id_);
    hovering_ = false;
    events_(Json{{"type", "Leave"}, {"position", position(cursor)}});
}

void Win32NativeTray::on_taskbar_created() {
    // A new taskbar holds none of the old icons, so added_ is reset before adding again.
    added_ = false;
    if (visible_) add();
}

Result<std::unique_ptr<NativeTray>> make_win32_tray(std::shared_ptr<const Image> icon,
                                                    std::string icon_dir,
                                                    std::function<void(Json)> events,
                                                    BuiltinHost& host) {
    auto window = tray_window();
    if (!window) return std::move(window).take_error();
    // Built with an empty folder so that set_icon_dir can check the given one.
    auto tray = std::make_unique<Win32NativeTray>(host, std::move(events), std::string());
    if (auto dir = tray->set_icon_dir(std::move(icon_dir)); !dir) {
        return std::move(dir).take_error();
    }
    tray->window_ = *window;
    tray->serial_ = next_serial++;
    // register_tray gives 0 when no id is free.
    tray->id_ = register_tray(*tray);
    if (!tray->id_) return make_error("too many tray icons");
    // The icon is set before add, so the first NIM_ADD already shows it.
    if (auto shown = tray->set_icon(std::move(icon)); !shown) return std::move(shown).take_error();
    // A notification area that is not there yet shows the icon once it announces itself.
    tray->add();
    return std::unique_ptr<NativeTray>(std::move(tray));
}

}  // namespace velquin::shell::win32
