// The app group: who this application is, how it was installed, and the app events a page
// asks for (register_listener), which then reach its ordinary event listeners.
#include <algorithm>
#include <memory>
#include <string>

#include "shell/args.h"
#include "shell/bridge_texts.h"
#include "shell/builtin_groups.h"

namespace velquin::shell {
namespace {

// The web-view shell is built with the application and carries its version.
constexpr const char* kShellVersion = "0.1.20";

constexpr std::string_view kThemeChanged = "theme-changed";

// Each view's requests are matched against the origin it shows now, so a request made by a page
// that has since moved to another origin sends nothing. A match emits to every listener in the
// view's window, and a view with no window is skipped.
void send_theme(BuiltinState& state, const std::string& theme) {
    for (const auto& [view, requests] : state.app_events) {
        std::string origin = state.host.shown_origin(view);
        bool asked = std::any_of(requests.begin(), requests.end(), [&](auto& r) {
            return r.event == kThemeChanged && r.origin == origin;
        });
        auto label = asked ? state.host.window_of(view) : std::nullopt;
        if (label) state.host.emit(kThemeChanged, theme, &*label);
    }
}

void watch_theme(BuiltinState& state) {
    // Runs once per state: the desktop is asked to watch only when the first listener is
    // registered.
    if (state.theme_watched) return;
    state.theme_watched = true;
    state.last_theme = state.host.theme();
    // The callback holds a weak pointer, so it does nothing once the state is gone. It sends only
    // when the theme text differs from the last one, since `changed` may fire without a change.
    state.host.watch_theme([weak = state.weak_from_this()] {
        auto alive = weak.lock();
        if (!alive) return;
        std::string theme = alive->host.theme();
        if (theme == alive->last_theme) return;
        alive->last_theme = theme;
        send_theme(*alive, theme);
    });
}

Result<std::string> read_app_event(const PageCall& call) {
    auto event = read_text(call, "event");
    if (!event) return event;
    // Only "theme-changed" is accepted; any other name gives an error that quotes it.
    if (*event != kThemeChanged) {
        return make_error("unknown app event `" + *event + "`; the shell sends only `" +
                          std::string(kThemeChanged) + "`");
    }
    return event;
}

void register_listener(BuiltinState& state, const BuiltinCaller& caller, const PageCall& call) {
    auto event = read_app_event(call);
    if (!event) return call.respond.reject(event.error());
    // The event is checked before the window, so a bad name is reported even from a closed window.
    if (!caller.window) return call.respond.reject(texts::kWindowClosed);
    auto& requests = state.app_events[caller.owner.view];
    bool known = std::any_of(requests.begin(), requests.end(), [&](auto& r) {
        return r.event == *event && r.origin == caller.owner.origin;
    });
    // A repeated request from the same origin adds nothing, so one removal clears it.
    if (!known) requests.push_back({*event, caller.owner.origin});
    watch_theme(state);
    call.respond.resolve(nullptr);
}

void remove_listener(BuiltinState& state, const BuiltinCaller& caller, const PageCall& call) {
    auto event = read_app_event(call);
    if (!event) return call.respond.reject(event.error());
    // There is no window check here, and removing a request that was never made still resolves.
    if (auto requests = state.app_events.find(caller.owner.view);
        requests != state.app_events.end()) {
        std::erase_if(requests->second, [&](const AppEventRequest& r) {
            return r.event == *event && r.origin == caller.owner.origin;
        });
    }
    call.respond.resolve(nullptr);
}

}  // namespace

bool run_app_group(BuiltinState& state, const BuiltinCaller& caller, std::string_view name,
                   const PageCall& call) {
    const auto& identity = state.host.context().identity;
    if (name == "version") {
        call.respond.resolve(identity.version);
    } else if (name == "name") {
        call.respond.resolve(identity.product_name);
    } else if (name == "identifier") {
        call.respond.resolve(identity.identifier);
    } else if (name == config::kShellVersionCommand) {
        call.respond.resolve(kShellVersion);
    } else if (name == "bundle_type") {
        call.respond.resolve(state.host.bundle_type());
    } else if (name == "supports_multiple_windows") {
        call.respond.resolve(true);
    } else if (name == "register_listener") {
        register_listener(state, caller, call);
    } else if (name == "remove_listener") {
        remove_listener(state, caller, call);
    } else {
        // An unknown name sends no answer and returns false, leaving the reply to run_builtin.
        return false;
    }
    return true;
}

}  // namespace velquin::shell
