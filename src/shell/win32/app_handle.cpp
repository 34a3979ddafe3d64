// AppHandle: requests from any thread, carried out on the main thread in the order asked.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

#include "shell/event_args.h"
#include "shell/shell.h"
#include "shell/win32/app_state.h"
#include "shell/win32/bridge.h"
#include "shell/win32/web_view.h"
#include "shell/win32/window.h"

namespace velquin::shell {

// A handle without state has no windows, so it reports false.
bool AppHandle::window_exists(std::string_view label) const {
    return state_ && state_->has_window(label);
}

void AppHandle::admit_backend(std::uint16_t port) const {
    if (state_) state_->backend_port.set(port);
}

Result<void> AppHandle::navigate(std::string_view label, std::string url) const {
    return post_to_window(state_.get(), label, [url = std::move(url)](const WindowRecord& record) {
        if (record.view) record.view->navigate(url);
    });
}

Result<void> AppHandle::build_window(WindowBuild request) const {
    return build_window_on_main(state_.get(), std::move(request), win32::open_window);
}

Result<void> AppHandle::focus_window(std::string_view label) const {
    return post_to_window(state_.get(), label,
                          [](const WindowRecord& record) { win32::present_window(record.window); });
}

// With no state there is no loop to stop: all C streams are flushed and the process ends at once,
// without atexit handlers or destructors.
void AppHandle::exit(int code) const {
    if (!state_) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    // Also ends a modal loop (a dialog, a message box) the main thread is in.
    request_exit(*state_, code, [code] { PostQuitMessage(code); });
}

Result<void> AppHandle::emit(std::string_view event, Json payload) const {
    if (!state_) return loop_not_running();
    // The name is checked on the calling thread, so a bad name fails right away; the emit itself
    // runs later on the main thread.
    if (!valid_event_name(event)) return make_error("invalid event name: " + std::string(event));
    AppState* app = state_.get();
    bool posted = app->run_on_main([app, name = std::string(event), payload = std::move(payload)] {
        if (app->bridge) app->bridge->emit(name, payload, nullptr);
    });
    // run_on_main refused the work, which means the loop is not running.
    if (!posted) return loop_not_running();
    return {};
}

Result<std::filesystem::path> AppHandle::resource_dir() const {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A return equal to the buffer size means the path was cut short, so the buffer doubles
        // (260, 520, 1040 and so on) until the whole path fits.
        DWORD size = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (size == 0) {
            return make_error("cannot resolve the resource directory: error " +
                              std::to_string(GetLastError()));
        }
        if (size < path.size()) {
            path.resize(size);
            return std::filesystem::path(path).parent_path();
        }
        path.resize(path.size() * 2);
    }
}

void AppHandle::spawn_task(std::function<void()> task) const {
    if (state_) {
        state_->tasks.spawn(std::move(task));
    } else {
        // Without state there is no pool, so each task gets a detached thread of its own.
        std::thread(std::move(task)).detach();
    }
}

}  // namespace velquin::shell
