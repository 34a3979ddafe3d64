/*
 * Implements the built-in groups' native host for GTK and WebKitGTK by forwarding each step to the
 * GTK helpers: windows, monitors, theme, menus, tray and event delivery. The host keeps a
 * reference to the bridge and reads the application state through it, so the bridge must outlive
 * the host. Views arrive as opaque pointers; they are turned back into WebKit views and used as
 * keys into the bridge's view table to find each view's label and current document.
 * make_gtk_builtin_host creates a host for a bridge.
 */
#include "shell/gtk/gtk_builtin_host.h"

#include <webkit2/webkit2.h>

#include "shell/builtin_host_on.h"
#include "shell/gtk/app_state.h"
#include "shell/gtk/bridge_state.h"
#include "shell/gtk/menu_bars.h"
#include "shell/gtk/native_tray.h"
#include "shell/gtk/native_window.h"
#include "shell/gtk/page_resources.h"
#include "shell/gtk/tray_icon.h"

namespace velquin::shell {
namespace {

class GtkBuiltinHost final : public BuiltinHostOn<AppState> {
  public:
    // The base is given the bridge's application state, which the methods below use as app_.
    explicit GtkBuiltinHost(BridgeState& bridge) : BuiltinHostOn(*bridge.app), bridge_(bridge) {}

    std::unique_ptr<NativeWindow> window(std::string_view label) override {
        auto record = app_.find_window(label);
        // An unknown label gives a null window rather than an error.
        if (!record) return nullptr;
        return gtk_native_window(app_, std::string(label), *record);
    }
    std::vector<MonitorFacts> monitors() override { return gtk_monitors(); }
    std::optional<MonitorFacts> primary_monitor() override { return gtk_primary_monitor(); }
    ScreenPoint cursor_position() override { return gtk_cursor_position(); }
    std::string theme() override { return desktop_theme(); }
    void watch_theme(std::function<void()> changed) override {
        watch_desktop_theme(std::move(changed));
    }
    Json bundle_type() override { return gtk_bundle_type(app_.handle()); }

    bool shows(const ResourceOwner& owner) const override {
        // True only while the view is tracked and still shows the owner's document, so resources
        // of a page that navigated away are no longer counted as shown.
        auto view = bridge_.views.find(view_of(owner.view));
        return view != bridge_.views.end() && view->second.document == owner.document;
    }
    std::string shown_origin(const void* view) const override {
        return main_frame_origin(view_of(view));
    }
    std::optional<std::string> window_of(const void* view) const override {
        auto entry = bridge_.views.find(view_of(view));
        // A view that is no longer tracked has no window label.
        if (entry == bridge_.views.end()) return std::nullopt;
        return entry->second.label;
    }
    void deliver(const ResourceOwner& owner, std::string_view event, const Json& payload) override {
        deliver_event_to(bridge_, owner, event, payload);
    }
    // Passes the optional label through to deliver_event; its meaning is decided there.
    void emit(std::string_view event, const Json& payload, const std::string* label) override {
        deliver_event(bridge_, event, payload, label);
    }

    void show_menu_bar(const std::string& label, const std::shared_ptr<MenuNode>& menu) override {
        gtk_show_menu_bar(app_, label, menu);
    }
    Result<void> popup_menu(const std::string& label, const std::shared_ptr<MenuNode>& menu,
                            std::optional<PagePoint> at) override {
        return gtk_popup_menu(app_, label, menu, at);
    }

    Result<std::unique_ptr<NativeTray>> make_tray(std::shared_ptr<const Image> icon,
                                                  std::string icon_dir,
                                                  std::function<void(Json)> events) override {
        return gtk_make_tray(app_, std::move(icon), std::move(icon_dir), std::move(events));
    }
    std::string default_tray_icon_dir() override {
        return shell::default_tray_icon_dir(app_.context.identity.identifier);
    }

  private:
    // The opaque keys are WebKitWebView pointers themselves; const is dropped so they can be used
    // with the bridge's view table and WebKit calls.
    static WebKitWebView* view_of(const void* key) {
        return static_cast<WebKitWebView*>(const_cast<void*>(key));
    }

    BridgeState& bridge_;
};

}  // namespace

std::unique_ptr<BuiltinHost> make_gtk_builtin_host(BridgeState& bridge) {
    return std::make_unique<GtkBuiltinHost>(bridge);
}

}  // namespace velquin::shell
