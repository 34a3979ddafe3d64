#include <mutex>
#include <optional>
#include <utility>

#include "log/log.h"
#include "supervisor/backend.h"
#include "supervisor/backend_slot.h"

namespace velquin::supervisor {

BackendSlot BACKEND_CHILD;

bool backend_held() {
    std::lock_guard lock(BACKEND_CHILD.mutex);
    return BACKEND_CHILD.child.has_value();
}

void kill_backend() {
    log::log_line("kill_backend called");
    // Held across terminate and wait so that a concurrent caller finds the slot empty only
    // once the process has really ended.
    std::lock_guard lock(BACKEND_CHILD.mutex);
    std::optional<platform::Child> child = std::exchange(BACKEND_CHILD.child, std::nullopt);
    if (!child) return;
    child->terminate();
    child->wait();
    log::log_line("backend killed");
    child.reset();
}

}  // namespace velquin::supervisor
