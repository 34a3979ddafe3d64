/*
 * Binds the start-up sequence to the running application. shell_of wraps an application handle in
 * the callbacks that run_startup_sequence expects, and start_backend is passed in as the backend
 * start. on_setup logs the resource folder, reads ORLAP_DATA_DIR and launches the first start-up
 * on its own thread. spawn_startup and run_startup both take a ticket before running, so sequences
 * queue in ticket order.
 */
#include "supervisor/startup.h"

#include <thread>

#include "log/log.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "supervisor/backend.h"
#include "supervisor/startup_core.h"

namespace velquin::supervisor {
namespace {

StartupShell shell_of(const shell::AppHandle& app) {
    // Each lambda captures its own copy of app, so the callbacks stay usable on the start-up
    // thread after the caller's handle is gone.
    return StartupShell{
        .resource_dir = [app] { return app.resource_dir(); },
        .window_exists = [app](std::string_view label) { return app.window_exists(label); },
        .admit_backend = [app](std::uint16_t port) { app.admit_backend(port); },
        .navigate = [app](std::string_view label,
                          std::string url) { return app.navigate(label, std::move(url)); },
        .build_window = [app](shell::WindowBuild w) { return app.build_window(std::move(w)); },
        .focus_window = [app](std::string_view label) { return app.focus_window(label); },
    };
}

void run_ticket(std::uint64_t ticket, shell::AppHandle app, std::vector<std::string> extra_args,
                std::optional<std::string> ready_marker) {
    run_startup_sequence(ticket, shell_of(app), start_backend, extra_args, ready_marker);
}

}  // namespace

Result<void> on_setup(const shell::AppHandle& app) {
    auto dir = app.resource_dir();
    // Here the folder is only logged; run_startup_sequence asks the shell for it again.
    const std::filesystem::path resource_dir = dir ? *dir : std::filesystem::path();
    log::log_line("resource_dir: " + platform::path_to_utf8_lossy(resource_dir));
    std::vector<std::string> extra_args = data_dir_options(platform::read_env("ORLAP_DATA_DIR"));
    // With no ready marker, the first start waits only for the port line, under the shorter start
    // deadline.
    spawn_startup(app, std::move(extra_args), std::nullopt);
    return {};
}

void spawn_startup(const shell::AppHandle& app, std::vector<std::string> extra_args,
                   std::optional<std::string> ready_marker) {
    // The ticket is taken here, on the caller's thread, so starts run in the order asked for.
    const std::uint64_t ticket = take_startup_ticket();
    std::thread(run_ticket, ticket, app, std::move(extra_args), std::move(ready_marker)).detach();
}

void run_startup(shell::AppHandle app, std::vector<std::string> extra_args,
                 std::optional<std::string> ready_marker) {
    // Runs on the caller's thread and blocks until this ticket's turn has come and the whole
    // sequence has finished.
    run_ticket(take_startup_ticket(), std::move(app), std::move(extra_args),
               std::move(ready_marker));
}

}  // namespace velquin::supervisor
