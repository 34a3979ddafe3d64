// Page sessions of the built-in groups' resources.
#include "shell/gtk/page_resources.h"

namespace velquin::shell {

// A caller whose view has no entry in the bridge gets document 0; the origin is the caller's own.
ResourceOwner owner_of(const BridgeState& bridge, const Caller& caller) {
    auto view = bridge.views.find(caller.view);
    return ResourceOwner{caller.view, view == bridge.views.end() ? 0 : view->second.document,
                         caller.origin};
}

void release_page_resources(BridgeState& bridge, WebKitWebView* view) {
    // Without built-in groups there is nothing to free, and the call does nothing.
    if (bridge.builtins) release_page(*bridge.builtins, view);
}

}  // namespace velquin::shell
