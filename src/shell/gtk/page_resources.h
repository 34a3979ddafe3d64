#pragma once
// The page sessions that hold the built-in groups' resources (images, menus, tray icons), and
// the bridge's hooks for them. Main thread only.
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

// To the listeners of the page session `owner`, while that document is still shown.
void deliver_event_to(BridgeState& bridge, const ResourceOwner& owner, std::string_view event,
                      const Json& payload);

}  // namespace velquin::shell
