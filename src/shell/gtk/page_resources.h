#pragma once
// The built-in groups that hold objects for pages under resource ids (images, menus, tray
// icons), and the bridge's hooks for them. Main thread only.
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "shell/gtk/bridge_state.h"
#include "shell/resource_table.h"

namespace velquin::shell {

// The page session of the caller.
ResourceOwner owner_of(const BridgeState& bridge, const Caller& caller);

// The document of the view went away (another committed, or the view is being destroyed):
// everything its pages made is freed, and their menus leave the windows that show them.
void release_page_resources(BridgeState& bridge, WebKitWebView* view);

// A new window: it shows the application menu, when a page has set one.
void show_app_menu_in(BridgeState& bridge, const std::string& window_label);

// To the listeners of the page session `owner`, while that document is still shown.
void deliver_event_to(BridgeState& bridge, const ResourceOwner& owner, std::string_view event,
                      const Json& payload);

// Each answers the call and returns true when `name` (after "plugin:<group>|") is one of its
// group's commands.
bool image_command(BridgeState& bridge, const Caller& caller, std::string_view name,
                   const PageCall& call);
bool resources_command(BridgeState& bridge, const Caller& caller, std::string_view name,
                       const PageCall& call);
bool menu_command(BridgeState& bridge, const Caller& caller, std::string_view name,
                  const PageCall& call);
bool tray_command(BridgeState& bridge, const Caller& caller, std::string_view name,
                  const PageCall& call);

}  // namespace velquin::shell
