#include "shell/win32/app_state.h"

#include <utility>

#include "shell/win32/com_handler.h"
#include "shell/win32/runtime_missing.h"

namespace velquin::shell {

bool AppState::run_on_main(std::function<void()> job) {
    return post_to_main([job = std::move(job)](bool run) {
        if (run) job();
    });
}

bool AppState::post_to_main(MainQueue::Job job) {
    if (on_main_thread() && !loop_ended) {
        // Keep the order with requests other threads have queued already.
        main_queue_.drain();
        job(true);
        return true;
    }
    return main_queue_.post(std::move(job));
}

void AppState::with_environment(std::function<void(ICoreWebView2Environment*)> use) {
    if (environment_) return use(environment_.Get());
    waiting_.push_back(std::move(use));
    if (environment_asked_) return;
    environment_asked_ = true;

    std::weak_ptr<AppState> weak = weak_from_this();
    auto failed = [weak](HRESULT hr) {
        auto app = weak.lock();
        if (!app) return;
        app->waiting_.clear();
        win32::tell_runtime_missing(hr);
        app->handle().exit(1);
    };
    auto* done = win32::make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [weak, failed](HRESULT hr, ICoreWebView2Environment* made) -> HRESULT {
            auto app = weak.lock();
            if (!app) return S_OK;
            if (FAILED(hr) || !made) {
                failed(FAILED(hr) ? hr : E_FAIL);
                return S_OK;
            }
            app->environment_ = made;
            auto waiting = std::move(app->waiting_);
            for (auto& use_it : waiting) use_it(made);
            return S_OK;
        });
    HRESULT hr = create_environment(nullptr, profile_dir.c_str(), nullptr, done);
    done->Release();
    if (FAILED(hr)) failed(hr);
}

bool AppState::has_window(std::string_view label) const {
    std::lock_guard lock(windows_mutex_);
    return windows_.find(label) != windows_.end();
}

std::optional<WindowRecord> AppState::find_window(std::string_view label) const {
    std::lock_guard lock(windows_mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return std::nullopt;
    return it->second;
}

std::vector<std::pair<std::string, WindowRecord>> AppState::windows() const {
    std::lock_guard lock(windows_mutex_);
    return {windows_.begin(), windows_.end()};
}

void AppState::add_window(const std::string& label, WindowRecord record) {
    std::lock_guard lock(windows_mutex_);
    windows_[label] = std::move(record);
}

void AppState::remove_window(std::string_view label) {
    std::lock_guard lock(windows_mutex_);
    auto it = windows_.find(label);
    if (it != windows_.end()) windows_.erase(it);
}

}  // namespace velquin::shell
