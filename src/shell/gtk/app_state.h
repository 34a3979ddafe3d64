#pragma once
// The running application's shared state, behind AppHandle. The bridge reaches the context,
// the command handler, the windows and the main thread through it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "config/app_context.h"
#include "shell/host_state.h"
#include "shell/shell.h"

namespace velquin::shell {

struct BridgeState;

struct WindowRecord {
    GtkWidget* window = nullptr;  // GtkWindow
    WebKitWebView* view = nullptr;
};

class AppState : public HostState<WindowRecord>, public std::enable_shared_from_this<AppState> {
  public:
    explicit AppState(config::AppContext app_context);

    WebKitWebContext* web_context = nullptr;
    std::shared_ptr<BridgeState> bridge;
    GMainLoop* loop = nullptr;

    AppHandle handle() { return AppHandle(shared_from_this()); }
    std::optional<std::string> label_of_view(const WebKitWebView* view) const;
};

// The state behind a handle, or nothing for a default-constructed handle.
inline AppState* state_of(const AppHandle& app) {
    return app.state().get();
}

}  // namespace velquin::shell
