// The app group: who this application is, how it was installed, and the app events a page
// asks for (register_listener), which then reach its ordinary event listeners.
#include <gtk/gtk.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/env.h"
#include "platform/fs.h"
#include "shell/args.h"
#include "shell/bridge_texts.h"
#include "shell/gtk/builtin_groups.h"

namespace velquin::shell {
namespace {

// The web-view shell is built with the application and carries its version.
constexpr const char* kShellVersion = "0.1.20";

// The only app event name read_app_event accepts; registrations and send_theme both match requests
// against it.
constexpr std::string_view kThemeChanged = "theme-changed";

// Only where a package manager or an image runtime put it; a build folder is none of them.
Json bundle_type(const AppHandle& app) {
    // A set APPIMAGE variable wins over the folder test, so a copy run from an image whose
    // resource folder sits under /usr still reports "appimage".
    if (platform::env_text("APPIMAGE")) return "appimage";
    auto dir = app.resource_dir();
    // The resource folder's UTF-8 path decides it: "/usr/lib/app" gives "deb", while "/opt/app", a
    // build folder or no resource folder at all gives null.
    if (dir && platform::path_to_utf8_lossy(*dir).starts_with("/usr/")) return "deb";
    return nullptr;
}

// A view gets the event only when one of its requests matches the origin its main frame shows now,
// so a page that has moved to another origin no longer hears the theme its earlier page asked for.
void send_theme(BridgeState& bridge, const std::string& theme) {
    for (auto& [view, entry] : bridge.views) {
        std::string origin = main_frame_origin(view);
        bool asked = std::any_of(entry.app_events.begin(), entry.app_events.end(), [&](auto& r) {
            return r.event == kThemeChanged && r.origin == origin;
        });
        if (asked) deliver_event(bridge, kThemeChanged, theme, &entry.label);
    }
}

// Shared by the settings signal handlers. The weak pointer lets a change that arrives after the
// bridge is gone send nothing, and `last` holds the theme most recently seen.
struct ThemeWatch {
    std::weak_ptr<BridgeState> bridge;
    std::string last;
};

void on_settings_changed(GObject*, GParamSpec*, gpointer data) {
    auto* watch = static_cast<ThemeWatch*>(data);
    std::string theme = desktop_theme();
    // Both watched settings can change for one switch, and a new theme name can keep the same
    // light or dark result; comparing with `last` means pages hear only of a real change.
    if (theme == watch->last) return;
    watch->last = theme;
    if (auto bridge = watch->bridge.lock()) send_theme(*bridge, theme);
}

// Once per process: GTK's settings live as long as the display.
void watch_theme(BridgeState& bridge) {
    // The static pointer makes the connection happen once per process: later calls return at once,
    // whatever bridge they pass, and the watch keeps the first bridge's weak pointer.
    static ThemeWatch* watch = nullptr;
    GtkSettings* settings = gtk_settings_get_default();
    // Without default settings nothing is connected and `watch` stays null, so a later
    // registration tries again.
    if (watch || !settings) return;
    // `last` starts at the current theme, so the first notification sends only if the result
    // differs from it.
    watch = new ThemeWatch{bridge.weak_from_this(), desktop_theme()};
    for (const char* signal :
         {"notify::gtk-theme-name", "notify::gtk-application-prefer-dark-theme"}) {
        g_signal_connect(settings, signal, G_CALLBACK(on_settings_changed), watch);
    }
}

// Reads the call's "event" text and rejects any name but theme-changed, naming the one the shell
// does send.
Result<std::string> read_app_event(const PageCall& call) {
    auto event = read_text(call, "event");
    if (!event) return event;
    if (*event != kThemeChanged) {
        return make_error("unknown app event `" + *event + "`; the shell sends only `" +
                          std::string(kThemeChanged) + "`");
    }
    return event;
}

// Adds an (event, origin) request to the calling view's entry, resolves null, and rejects with the
// window-closed text when the view is no longer tracked.
void register_listener(BridgeState& bridge, const Caller& caller, const PageCall& call) {
    auto event = read_app_event(call);
    if (!event) return call.respond.reject(event.error());
    auto view = bridge.views.find(caller.view);
    if (view == bridge.views.end()) return call.respond.reject(texts::kWindowClosed);
    auto& requests = view->second.app_events;
    bool known = std::any_of(requests.begin(), requests.end(), [&](auto& r) {
        return r.event == *event && r.origin == caller.origin;
    });
    // A repeated registration from the same origin adds nothing, so one removal is enough to undo
    // it.
    if (!known) requests.push_back({*event, caller.origin});
    // The settings signals are connected only when the first listener is registered.
    watch_theme(bridge);
    call.respond.resolve(nullptr);
}

// Removes every matching request for the caller's origin; an untracked view or a request that was
// never made still resolves null.
void remove_listener(BridgeState& bridge, const Caller& caller, const PageCall& call) {
    auto event = read_app_event(call);
    if (!event) return call.respond.reject(event.error());
    if (auto view = bridge.views.find(caller.view); view != bridge.views.end()) {
        std::erase_if(view->second.app_events, [&](const AppEventRequest& r) {
            return r.event == *event && r.origin == caller.origin;
        });
    }
    call.respond.resolve(nullptr);
}

}  // namespace

// Answers app queries straight from the application's identity and constants, and passes listener
// calls on; any other name is rejected with the full command text.
void run_app_command(BridgeState& bridge, const Caller& caller, std::string_view name,
                     const PageCall& call) {
    const auto& identity = bridge.app->context.identity;
    if (name == "version") return call.respond.resolve(identity.version);
    if (name == "name") return call.respond.resolve(identity.product_name);
    if (name == "identifier") return call.respond.resolve(identity.identifier);
    // Answers with the version compiled into this shell, not the application's own version.
    if (name == config::kShellVersionCommand) return call.respond.resolve(kShellVersion);
    if (name == "bundle_type") return call.respond.resolve(bundle_type(call.app));
    if (name == "supports_multiple_windows") return call.respond.resolve(true);
    if (name == "register_listener") return register_listener(bridge, caller, call);
    if (name == "remove_listener") return remove_listener(bridge, caller, call);
    call.respond.reject("Command " + call.command + " is not provided by this shell");
}

}  // namespace velquin::shell
