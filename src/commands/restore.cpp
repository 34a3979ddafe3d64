/*
 * Runs the restore restart against the real supervisor and logger; spawn_startup is wrapped in a
 * lambda that supplies the app handle, which the core never sees.
 */
#include "commands/restore.h"

#include "commands/restore_core.h"
#include "log/log.h"
#include "supervisor/backend.h"
#include "supervisor/startup.h"

namespace velquin::commands {

Result<void> restart_with_restore(const shell::AppHandle& app, const std::string& data_dir) {
    return restart_with_restore_with(
        data_dir,
        {log::log_line, supervisor::kill_backend, supervisor::clear_last_backend_error,
         [&app](std::vector<std::string> extra_args, std::optional<std::string> ready_marker) {
             // app is captured by reference, so these deps must not be used after the caller's
             // handle is gone.
             supervisor::spawn_startup(app, std::move(extra_args), std::move(ready_marker));
         }});
}

}  // namespace velquin::commands
