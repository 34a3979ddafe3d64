#include "supervisor/event_hooks.h"

#include "log/log.h"
#include "supervisor/backend.h"

namespace velquin::supervisor {

void on_window_event(const shell::Window& window, shell::WindowEvent event) {
    switch (event) {
        case shell::WindowEvent::CloseRequested:
            log::log_line("window close requested");
            kill_backend();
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
            kill_backend();
            break;
        default:
            break;
    }
}

void on_end_request(const shell::AppHandle& app, const shell::EndRequest& request) {
    log::log_line(request.cause);
    kill_backend();
    app.exit(request.exit_code);
}

}  // namespace velquin::supervisor
