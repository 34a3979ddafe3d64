#pragma once
// What every host's application state holds: the context, the application's hooks, the main
// thread with its queue, the task pool, the windows by label and how far the exit has come.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "config/app_context.h"
#include "shell/acl.h"
#include "shell/main_queue.h"
#include "shell/shell.h"
#include "shell/task_pool.h"
#include "shell/window_options.h"

namespace velquin::shell {

// `Record` is what the host keeps of one window.
template <class Record>
class HostState {
  public:
    explicit HostState(config::AppContext app_context) : context(std::move(app_context)) {}

    // Fixed once built.
    const config::AppContext context;
    PageCommandHandler page_command_handler;
    SetupHook setup_hook;
    std::vector<WindowEventHook> window_hooks;
    RunEventHook run_hook;  // set by App::run
    EndRequestHook end_hook;
    std::thread::id main_thread;
    TaskPool tasks;
    BackendPort backend_port;  // of the backend this shell started, once known

    bool on_main_thread() const { return std::this_thread::get_id() == main_thread; }

    // Runs the job on the main thread: at once when called there (after every job posted
    // before it), otherwise queued. False when the event loop has ended and it cannot run.
    bool run_on_main(std::function<void()> job) {
        return post_to_main([job = std::move(job)](bool run) {
            if (run) job();
        });
    }
    // As run_on_main, and the job learns whether it runs (false: dropped at the loop's end).
    bool post_to_main(MainQueue::Job job) {
        if (on_main_thread() && !loop_ended) {
            // Keep the order with requests other threads have queued already.
            main_queue_.drain();
            job(true);
            return true;
        }
        return main_queue_.post(std::move(job));
    }
    MainQueue& main_queue() { return main_queue_; }

    // Windows by label. Only the main thread adds and removes; any thread may ask.
    bool has_window(std::string_view label) const {
        std::lock_guard lock(windows_mutex_);
        return windows_.find(label) != windows_.end();
    }
    std::optional<Record> find_window(std::string_view label) const {
        std::lock_guard lock(windows_mutex_);
        auto it = windows_.find(label);
        if (it == windows_.end()) return std::nullopt;
        return it->second;
    }
    std::vector<std::pair<std::string, Record>> windows() const {
        std::lock_guard lock(windows_mutex_);
        return {windows_.begin(), windows_.end()};
    }
    void add_window(const std::string& label, Record record) {
        std::lock_guard lock(windows_mutex_);
        windows_[label] = std::move(record);
    }
    void remove_window(std::string_view label) {
        std::lock_guard lock(windows_mutex_);
        if (auto it = windows_.find(label); it != windows_.end()) windows_.erase(it);
    }

    // Exit: the loop ends with the code of the first request it carries out.
    int exit_code = 0;
    bool exit_started = false;  // main thread
    std::atomic<bool> loop_ended = false;

  private:
    MainQueue main_queue_;
    mutable std::mutex windows_mutex_;
    std::map<std::string, Record, std::less<>> windows_;
};

// AppHandle's requests as every host carries them out; each host gives only its native step.
inline Error loop_not_running() {
    return make_error("the event loop is not running");
}

// Runs `native` with the window's record on the main thread; not waited for.
template <class State, class Native>
Result<void> post_to_window(State* app, std::string_view label, Native native) {
    if (!app) return loop_not_running();
    if (!app->has_window(label)) {
        return make_error("no window with label `" + std::string(label) + "`");
    }
    bool posted = app->run_on_main([app, label = std::string(label), native = std::move(native)] {
        if (auto record = app->find_window(label)) native(*record);
    });
    if (!posted) return loop_not_running();
    return {};
}

// Opens the window on the main thread (by `open`) and waits for the outcome.
template <class State, class Open>
Result<void> build_window_on_main(State* app, WindowBuild request, Open open) {
    if (!app) return loop_not_running();
    auto outcome = std::make_shared<std::promise<Result<void>>>();
    auto future = outcome->get_future();
    bool posted = app->post_to_main([app, request = std::move(request), outcome, open](bool run) {
        if (!run) {
            outcome->set_value(make_error("the application is exiting"));
            return;
        }
        outcome->set_value(open(*app, window_options(request)));
    });
    if (!posted) return loop_not_running();
    return future.get();
}

// The shell cannot start: the reason on standard error, exit code 1.
[[noreturn]] inline void fail_to_start(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(nullptr);
    std::_Exit(1);
}

// Once the loop is up: the configured windows (opened by `open`), then the set-up hook, then
// the run event Ready.
template <class State, class Open>
void start_application(State& app, Open open) {
    for (const auto& definition : app.context.windows) {
        if (!definition.create) continue;
        auto opened = open(app, window_options(definition));
        if (!opened) {
            fail_to_start("failed to create window `" + definition.label + "`: " + opened.error());
        }
    }
    if (app.setup_hook) {
        auto done = app.setup_hook(app.handle());
        if (!done) fail_to_start("the set-up hook failed: " + done.error());
    }
    if (app.run_hook) app.run_hook(app.handle(), RunEvent::Ready);
}

// AppHandle::exit for a host whose `quit` ends its loop: always through the loop, also from the
// main thread, so the caller's hook finishes first; the first request's code wins.
template <class State, class Quit>
void request_exit(State& app, int code, Quit quit) {
    // Not delivered: the loop has already ended and its clean-up ends the process.
    (void)app.main_queue().post([&app, code, quit](bool run) {
        if (!run || app.exit_started) return;
        app.exit_started = true;
        app.exit_code = code;
        if (app.run_hook) app.run_hook(app.handle(), RunEvent::ExitRequested);
        app.main_queue().stop();
        quit();
    });
}

// After the loop: the windows go (by `destroy`), the run event Exit, and the process ends
// with the exit code.
template <class State, class Destroy>
[[noreturn]] void end_application(State& app, Destroy destroy) {
    app.loop_ended = true;
    app.main_queue().close();
    for (auto& [label, record] : app.windows()) destroy(record);
    if (app.run_hook) app.run_hook(app.handle(), RunEvent::Exit);
    // Threads still running (a start-up thread, the task pool) must not see static
    // destructors; the log file is unbuffered, so nothing is lost.
    std::fflush(nullptr);
    std::_Exit(app.exit_code);
}

}  // namespace velquin::shell
