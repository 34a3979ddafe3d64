/*
 * Adapts the shared built-in host to Win32. Window, monitor, theme and tray queries go to the
 * win32 helpers, while page delivery, events and what a view shows go to the Bridge. Windows are
 * looked up in AppState by label on every call, so each call sees only the windows open at that
 * moment. popup_menu checks the window on the calling thread and then posts the menu itself to the
 * main queue. make_win32_builtin_host is the file's only way out.
 */
#include "shell/win32/win32_builtin_host.h"

#include <windows.h>

#include "platform/fs.h"
#include "shell/builtin_host_on.h"
#include "shell/win32/app_state.h"
#include "shell/win32/bridge.h"
#include "shell/win32/bundle_type.h"
#include "shell/win32/desktop_theme.h"
#include "shell/win32/monitors.h"
#include "shell/win32/native_menus.h"
#include "shell/win32/native_tray.h"
#include "shell/win32/native_window.h"
#include "shell/win32/web_view.h"

namespace velquin::shell::win32 {
namespace {

class Win32BuiltinHost final : public BuiltinHostOn<AppState> {
  public:
    Win32BuiltinHost(AppState& app, Bridge& bridge) : BuiltinHostOn(app), bridge_(bridge) {}

    // Builds a new Win32NativeWindow over the record's handle and view on each call. An unknown or
    // already removed label gives null.
    std::unique_ptr<NativeWindow> window(std::string_view label) override {
        auto record = app_.find_window(label);
        if (!record) return nullptr;
        return std::make_unique<Win32NativeWindow>(record->window, record->view,
                                                   app_.context.identity);
    }
    std::vector<MonitorFacts> monitors() override { return all_monitors(); }
    std::optional<MonitorFacts> primary_monitor() override { return win32::primary_monitor(); }
    ScreenPoint cursor_position() override { return win32::cursor_position(); }
    std::string theme() override { return desktop_theme(); }
    void watch_theme(std::function<void()> changed) override {
        watch_desktop_theme(std::move(changed));
    }
    Json bundle_type() override { return win32::bundle_type(); }

    bool shows(const ResourceOwner& owner) const override { return bridge_.shows(owner); }
    std::string shown_origin(const void* view) const override { return bridge_.shown_origin(view); }
    // Compares the view pointer against every open window's view in a linear scan. A view that no
    // window holds gives nullopt.
    std::optional<std::string> window_of(const void* view) const override {
        for (const auto& [label, record] : app_.windows()) {
            if (record.view.get() == view) return label;
        }
        return std::nullopt;
    }
    void deliver(const ResourceOwner& owner, std::string_view event, const Json& payload) override {
        bridge_.deliver(owner, event, payload);
    }
    void emit(std::string_view event, const Json& payload, const std::string* label) override {
        bridge_.emit(event, payload, label);
    }

    // An unknown label is ignored without an error.
    void show_menu_bar(const std::string& label, const std::shared_ptr<MenuNode>& menu) override {
        if (auto record = app_.find_window(label)) set_menu_bar(record->window, label, menu);
    }
    Result<void> popup_menu(const std::string& label, const std::shared_ptr<MenuNode>& menu,
                            std::optional<PagePoint> at) override;

    Result<std::unique_ptr<NativeTray>> make_tray(std::shared_ptr<const Image> icon,
                                                  std::string icon_dir,
                                                  std::function<void(Json)> events) override {
        // Passes this host by reference, so the tray depends on the host staying alive.
        return make_win32_tray(std::move(icon), std::move(icon_dir), std::move(events), *this);
    }
    // The icon is no file here; the folder is only checked, as on the other hosts.
    std::string default_tray_icon_dir() override {
        return platform::path_to_utf8_lossy(app_.profile_dir);
    }

  private:
    Bridge& bridge_;
};

// The menu runs modally once this call has been answered, as on the other hosts, where the
// answer does not wait for the menu to close.
Result<void> Win32BuiltinHost::popup_menu(const std::string& label,
                                          const std::shared_ptr<MenuNode>& menu,
                                          std::optional<PagePoint> at) {
    auto record = app_.find_window(label);
    if (!record) return make_error("the window was closed");
    if (!IsWindowVisible(record->window) || IsIconic(record->window)) {
        return make_error("the window is not shown");
    }
    // The web view's screen rectangle and the DPI factor are measured now, on this call, not when
    // the menu runs. For example, 144 DPI gives a scale of 144 / 96 = 1.5.
    const ScreenRect place =
        Win32NativeWindow(record->window, record->view, app_.context.identity).web_view();
    const double scale = GetDpiForWindow(record->window) / 96.0;
    HWND window = record->window;
    // The task captures copies of the handle, label, menu and position rather than the record. It
    // does nothing when the queue hands it false or when the window was destroyed before it ran.
    // The menu's result is dropped because this call has already answered.
    app_.main_queue().post([window, label, menu, at, place, scale](bool run) {
        if (!run || !IsWindow(window)) return;
        (void)popup_context_menu(window, label, menu, at, POINT{place.x, place.y}, scale);
    });
    return {};
}

}  // namespace

std::unique_ptr<BuiltinHost> make_win32_builtin_host(AppState& app, Bridge& bridge) {
    return std::make_unique<Win32BuiltinHost>(app, bridge);
}

}  // namespace velquin::shell::win32
