#pragma once
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "shell/shell.h"

namespace velquin::supervisor {

// The set-up hook: resource folder, ORLAP_DATA_DIR, then the first start.
Result<void> on_setup(const shell::AppHandle& app);

// Starts a detached start-up thread running run_startup; returns at once.
void spawn_startup(const shell::AppHandle& app, std::vector<std::string> extra_args,
                   std::optional<std::string> ready_marker);

// The start-up thread's body: start the backend, then navigate "main" or open "error".
void run_startup(shell::AppHandle app, std::vector<std::string> extra_args,
                 std::optional<std::string> ready_marker);

}  // namespace velquin::supervisor
