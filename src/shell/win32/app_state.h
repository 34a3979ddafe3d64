#pragma once
// The running application's shared state on Windows, behind AppHandle: the context, the hooks,
// the windows with their web views, the WebView2 environment and the main thread's queue.
#include <windows.h>

#include <wrl/client.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "config/app_context.h"
#include "shell/host_state.h"
#include "shell/shell.h"
#include "shell/win32/webview2.h"

namespace velquin::shell {

namespace win32 {
class WebViewHost;
class Bridge;
}  // namespace win32

struct WindowRecord {
    HWND window = nullptr;
    std::shared_ptr<win32::WebViewHost> view;
};

class AppState : public HostState<WindowRecord>, public std::enable_shared_from_this<AppState> {
  public:
    explicit AppState(config::AppContext app_context) : HostState(std::move(app_context)) {}

    HWND queue_window = nullptr;  // message-only: wakes the loop for the queue
    CreateCoreWebView2EnvironmentWithOptionsFunc create_environment = nullptr;
    std::filesystem::path profile_dir;  // the web view's user data
    std::shared_ptr<win32::Bridge> bridge;

    AppHandle handle() { return AppHandle(shared_from_this()); }

    // Main thread: runs `use` with the environment once there is one (made on first use).
    void with_environment(std::function<void(ICoreWebView2Environment*)> use);

  private:
    Microsoft::WRL::ComPtr<ICoreWebView2Environment> environment_;
    bool environment_asked_ = false;
    bool environment_failed_ = false;
    std::vector<std::function<void(ICoreWebView2Environment*)>> waiting_;
};

}  // namespace velquin::shell
