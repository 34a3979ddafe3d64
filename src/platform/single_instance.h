#pragma once
#include <string_view>

#include "common/result.h"

namespace velquin::platform {

enum class InstanceRole { First, AlreadyRunning };

struct InstanceClaim {
    InstanceRole role = InstanceRole::First;
    long owner = 0;  // AlreadyRunning: the running instance's process id, 0 when not known
};

// Takes the per-desktop single-instance mark named `name`, held until the process ends.
// `folder` names the program's per-user folder. Linux: a lock in that folder always, and one
// in the runtime folder too when it is usable, so a runtime folder that appears or goes
// between two starts hides no running instance; either held makes a second instance. Error:
// a lock that cannot be taken for any other reason (a planted file or folder in its place).
// Windows: a named mutex; a failure to create it counts as the first instance.
Result<InstanceClaim> claim_single_instance(std::string_view name, std::string_view folder);

// Restores (un-minimises, un-maximises) the running instance's top-level window titled
// exactly `title` and brings it to the front; never a window of another program. Linux (X11):
// the window whose _NET_WM_PID is `owner` on this machine; nothing without an owner. Windows:
// the first window of that title.
void activate_instance_window(std::string_view title, long owner);

}  // namespace velquin::platform
