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
#include "shell/main_queue.h"
#include "shell/shell.h"
#include "shell/task_pool.h"

namespace velquin::shell {

struct BridgeState;

struct WindowRecord {
    GtkWidget* window = nullptr;  // GtkWindow
    WebKitWebView* view = nullptr;
};

class AppState : public std::enable_shared_from_this<AppState> {
  public:
    explicit AppState(config::AppContext app_context);

    // Fixed once built.
    const config::AppContext context;
    PageCommandHandler page_command_handler;
    SetupHook setup_hook;
    std::vector<WindowEventHook> window_hooks;
    RunEventHook run_hook;  // set by App::run
    EndRequestHook end_hook;
    WebKitWebContext* web_context = nullptr;
    std::shared_ptr<BridgeState> bridge;
    std::thread::id main_thread;
    TaskPool tasks;

    AppHandle handle() { return AppHandle(shared_from_this()); }
    bool on_main_thread() const { return std::this_thread::get_id() == main_thread; }

    // Runs the job on the main thread: at once when called there (after every job posted
    // before it), otherwise queued. False when the event loop has ended and it cannot run.
    bool run_on_main(std::function<void()> job);
    // As run_on_main, and the job learns whether it runs (false: dropped at the loop's end).
    bool post_to_main(MainQueue::Job job);
    MainQueue& main_queue() { return main_queue_; }

    // Windows by label. Only the main thread adds and removes; any thread may ask.
    bool has_window(std::string_view label) const;
    std::optional<WindowRecord> find_window(std::string_view label) const;
    std::optional<std::string> label_of_view(const WebKitWebView* view) const;
    std::vector<std::pair<std::string, WindowRecord>> windows() const;
    void add_window(const std::string& label, WindowRecord record);
    void remove_window(std::string_view label);

    // Exit: the loop quits with the code of the first request it carries out.
    GMainLoop* loop = nullptr;
    int exit_code = 0;
    bool exit_started = false;  // main thread
    std::atomic<bool> loop_ended = false;

  private:
    MainQueue main_queue_;
    mutable std::mutex windows_mutex_;
    std::map<std::string, WindowRecord, std::less<>> windows_;
};

// The state behind a handle, or nothing for a default-constructed handle.
inline AppState* state_of(const AppHandle& app) {
    return app.state().get();
}

}  // namespace velquin::shell
