#include "supervisor/event_hooks.h"

#include <atomic>

#include "log/log.h"
#include "supervisor/backend.h"

namespace velquin::supervisor {
namespace {

std::atomic<void (*)()> other_children_stop{nullptr};

// Every end of the shell stops what it started: the other children first, then the backend.
void stop_children() {
    if (auto stop = other_children_stop.load()) stop();
    kill_backend();
}

}  // namespace

void stop_other_children_first(void (*stop)()) {
    other_children_stop.store(stop);
}

void on_window_event(const shell::Window& window, shell::WindowEvent event) {
    switch (event) {
        case shell::WindowEvent::CloseRequested:
            log::log_line("window close requested");
            stop_children();
            // Any window's close ends the whole application; the close itself goes ahead.
            window.app.exit(0);
            break;
        case shell::WindowEvent::Destroyed:
            log::log_line("window destroyed");
            break;
        default:
            break;
    }
}

void on_run_event(const shell::AppHandle& /*app*/, shell::RunEvent event) {
    switch (event) {
        case shell::RunEvent::ExitRequested:
            log::log_line("run: ExitRequested");
            break;
        case shell::RunEvent::Exit:
            log::log_line("run: Exit");
            stop_children();
            break;
        default:
            break;
    }
}

void on_end_request(const shell::AppHandle& app, const shell::EndRequest& request) {
    log::log_line(request.cause);
    stop_children();
    app.exit(request.exit_code);
}

}  // namespace velquin::supervisor
