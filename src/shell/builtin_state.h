#pragma once
// The built-in command groups' own state, the same on every host: the resources pages hold,
// the menu bars, the app events pages asked for. Each host's bridge keeps one and hands it the
// calls. Main thread only.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/builtin_host.h"
#include "shell/menu_model.h"
#include "shell/resource_table.h"
#include "shell/shell.h"

namespace velquin::shell {

// Who is calling, as the host's transport established it.
struct BuiltinCaller {
    ResourceOwner owner;                // the page session: view, its document, the origin
    std::optional<std::string> window;  // the calling view's window; none once it has gone
};

// A page's request for one of the shell's app events (register_listener).
struct AppEventRequest {
    std::string event;
    std::string origin;  // of the frame that asked
};

struct BuiltinState : std::enable_shared_from_this<BuiltinState> {
    explicit BuiltinState(BuiltinHost& native_host) : host(native_host) {}

    BuiltinHost& host;
    ResourceTable resources;
    // A window's own menu bar, else the application's.
    std::shared_ptr<MenuNode> app_menu;
    std::map<std::string, std::shared_ptr<MenuNode>, std::less<>> window_menus;
    std::map<std::string, std::shared_ptr<MenuNode>, std::less<>> shown_bars;  // null: none
    std::map<const void*, std::vector<AppEventRequest>> app_events;
    std::shared_ptr<const Image> app_icon;  // the built-in icon as an image, on first use
    bool theme_watched = false;
    std::string last_theme;
};

// Answers a granted built-in command ("plugin:<group>|<command>") of every group but the
// event group, which the host's transport answers itself.
void run_builtin(BuiltinState& state, const BuiltinCaller& caller, const PageCall& call);

// The view's document went away (another one came, or the view is closing): everything its
// pages made is freed, their menus leave the windows that show them, their app events end.
void release_page(BuiltinState& state, const void* view);

// A new window: it shows the application menu, when a page has set one.
void show_app_menu_in(BuiltinState& state, const std::string& label);

}  // namespace velquin::shell
