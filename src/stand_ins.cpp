// Minimal stand-ins for other layers, so the program runs end to end before they land.
#include "commands/page_commands.h"
#include "log/log.h"
#include "supervisor/event_hooks.h"
#include "supervisor/startup.h"

namespace velquin {

namespace supervisor {
void kill_backend() {
    log::log_line("kill_backend called");
}
Result<void> on_setup(const shell::AppHandle&) {
    return {};
}
void on_window_event(const shell::Window& window, shell::WindowEvent event) {
    if (event == shell::WindowEvent::CloseRequested) {
        log::log_line("window close requested");
        kill_backend();
        window.app.exit(0);
    } else if (event == shell::WindowEvent::Destroyed) {
        log::log_line("window destroyed");
    }
}
void on_run_event(const shell::AppHandle&, shell::RunEvent event) {
    if (event == shell::RunEvent::ExitRequested) log::log_line("run: ExitRequested");
    if (event == shell::RunEvent::Exit) {
        log::log_line("run: Exit");
        kill_backend();
    }
}
}  // namespace supervisor

namespace commands {
bool handle_page_command(shell::PageCall&) {
    return false;
}
}  // namespace commands

}  // namespace velquin
