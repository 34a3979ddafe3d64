/*
 * Wires the shared main-thread queue to GLib: each wake schedules one default-priority idle that
 * drains the queue and removes itself. label_of_view maps a web view back to its window label by a
 * linear search.
 */
#include "shell/gtk/app_state.h"

#include <utility>

namespace velquin::shell {

namespace {

gboolean run_main_queue(gpointer queue) {
    static_cast<MainQueue*>(queue)->run_scheduled();
    return G_SOURCE_REMOVE;
}

}  // namespace

AppState::AppState(config::AppContext app_context) : HostState(std::move(app_context)) {
    main_queue().set_wake(
        [this] { g_idle_add_full(G_PRIORITY_DEFAULT, run_main_queue, &main_queue(), nullptr); });
}

std::optional<std::string> AppState::label_of_view(const WebKitWebView* view) const {
    for (const auto& [label, record] : windows()) {
        if (record.view == view) return label;
    }
    return std::nullopt;
}

}  // namespace velquin::shell
