#pragma once
#include <string_view>

namespace velquin::platform {

enum class InstanceRole { First, AlreadyRunning };

// Takes the per-desktop single-instance mark named `name`, held until the process ends.
// `folder` names the program's per-user folder (Linux: the lock's place when the runtime
// folder cannot hold it). A failure to take it counts as the first instance.
InstanceRole claim_single_instance(std::string_view name, std::string_view folder);

// Restores (un-minimises, un-maximises) the top-level window titled exactly `title` and
// brings it to the front. Does nothing when there is none.
void activate_window_titled(std::string_view title);

}  // namespace velquin::platform
