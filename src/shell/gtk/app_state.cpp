#include "shell/gtk/app_state.h"

#include <utility>

namespace velquin::shell {

namespace {

gboolean run_main_queue(gpointer queue) {
    static_cast<MainQueue*>(queue)->run_scheduled();
    return G_SOURCE_REMOVE;
}

}  // namespace

AppState::AppState(config::AppContext app_context) : context(std::move(app_context)) {
    main_queue_.set_wake(
        [this] { g_idle_add_full(G_PRIORITY_DEFAULT, run_main_queue, &main_queue_, nullptr); });
}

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

std::optional<std::string> AppState::label_of_view(const WebKitWebView* view) const {
    std::lock_guard lock(windows_mutex_);
    for (const auto& [label, record] : windows_) {
        if (record.view == view) return label;
    }
    return std::nullopt;
}

std::vector<std::pair<std::string, WindowRecord>> AppState::windows() const {
    std::lock_guard lock(windows_mutex_);
    return {windows_.begin(), windows_.end()};
}

void AppState::add_window(const std::string& label, WindowRecord record) {
    std::lock_guard lock(windows_mutex_);
    windows_[label] = record;
}

void AppState::remove_window(std::string_view label) {
    std::lock_guard lock(windows_mutex_);
    auto it = windows_.find(label);
    if (it != windows_.end()) windows_.erase(it);
}

}  // namespace velquin::shell
