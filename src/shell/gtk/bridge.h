#pragma once
// The page command bridge on WebKitGTK: the one invoke function in every page, the grant
// check, application and built-in commands, and events to pages.
#include <memory>
#include <string>

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace velquin::shell {

class AppState;
struct BridgeState;  // defined by the bridge; AppState owns one

// Once per web context, before any page loads: the transport scheme and its handler.
std::shared_ptr<BridgeState> install_bridge(WebKitWebContext* context, AppState& app);

// For every web view the shell creates: the page script and the view's labels.
void attach_bridge(BridgeState& bridge, WebKitWebView* view, const std::string& window_label);

// A web view is going away: its listeners and pending calls are dropped.
void detach_bridge(BridgeState& bridge, WebKitWebView* view);

}  // namespace velquin::shell
