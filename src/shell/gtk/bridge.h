#pragma once
// The page command bridge on WebKitGTK: the one invoke function in every page, the grant
// check, application and built-in commands, and events to pages.
#include <filesystem>
#include <memory>
#include <string>

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace velquin::shell {

class AppState;
struct BridgeState;  // defined by the bridge; AppState owns one

// Once per web context, before any page loads: the web processes load the bridge's extension
// from `extension_dir`.
std::shared_ptr<BridgeState> install_bridge(WebKitWebContext* context, AppState& app,
                                            const std::filesystem::path& extension_dir);

// For every web view the shell creates: its calls and the view's labels.
void attach_bridge(BridgeState& bridge, WebKitWebView* view, const std::string& window_label);

// A web view is going away: its listeners and pending calls are dropped.
void detach_bridge(BridgeState& bridge, WebKitWebView* view);

}  // namespace velquin::shell
