#pragma once
// The running application's shared state on Windows, behind AppHandle: the context, the hooks,
// the windows with their web views, the WebView2 environment and the main thread's queue.
#include <windows.h>

#include <wrl/client.h>

#include <atomic>
#include <filesystem>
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
#include "shell/main_queue.h"
#include "shell/shell.h"
#include "shell/task_pool.h"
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

class AppState : public std::enable_shared_from_this<AppState> {
  public:
    explicit AppState(config::AppContext app_context) : context(std::move(app_context)) {}

    // Fixed once built.
    const config::AppContext context;
    PageCommandHandler page_command_handler;
    SetupHook setup_hook;
    std::vector<WindowEventHook> window_hooks;
    RunEventHook run_hook;  // set by App::run
    EndRequestHook end_hook;
    std::thread::id main_thread;
    TaskPool tasks;
    HWND queue_window = nullptr;  // message-only: wakes the loop for the queue
    CreateCoreWebView2EnvironmentWithOptionsFunc create_environment = nullptr;
    std::filesystem::path profile_dir;  // the web view's user data
    std::shared_ptr<win32::Bridge> bridge;

    AppHandle handle() { return AppHandle(shared_from_this()); }
    bool on_main_thread() const { return std::this_thread::get_id() == main_thread; }

    // Runs the job on the main thread: at once when called there (after every job posted
    // before it), otherwise queued. False when the event loop has ended and it cannot run.
    bool run_on_main(std::function<void()> job);
    // As run_on_main, and the job learns whether it runs (false: dropped at the loop's end).
    bool post_to_main(MainQueue::Job job);
    MainQueue& main_queue() { return main_queue_; }

    // Main thread: runs `use` with the environment once there is one (made on first use).
    void with_environment(std::function<void(ICoreWebView2Environment*)> use);

    // Windows by label. Only the main thread adds and removes; any thread may ask.
    bool has_window(std::string_view label) const;
    std::optional<WindowRecord> find_window(std::string_view label) const;
    std::vector<std::pair<std::string, WindowRecord>> windows() const;
    void add_window(const std::string& label, WindowRecord record);
    void remove_window(std::string_view label);

    int exit_code = 0;
    bool exit_started = false;  // main thread
    std::atomic<bool> loop_ended = false;

  private:
    MainQueue main_queue_;
    Microsoft::WRL::ComPtr<ICoreWebView2Environment> environment_;
    bool environment_asked_ = false;
    std::vector<std::function<void(ICoreWebView2Environment*)>> waiting_;
    mutable std::mutex windows_mutex_;
    std::map<std::string, WindowRecord, std::less<>> windows_;
};

}  // namespace velquin::shell
