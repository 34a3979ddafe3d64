#pragma once
// The restart into a backup restore with the supervisor's operations as parameters.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/link_core.h"
#include "common/result.h"

namespace velquin::commands {

struct RestoreDeps {
    LogLine log;
    std::function<void()> kill_backend;
    std::function<void()> clear_last_backend_error;
    std::function<void(std::vector<std::string> extra_args,
                       std::optional<std::string> ready_marker)>
        spawn_startup;
};

Result<void> restart_with_restore_with(const std::string& data_dir, const RestoreDeps& deps);

}  // namespace velquin::commands
