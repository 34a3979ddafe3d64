#pragma once
// BACKEND_CHILD: the one running backend process. Lock order: BACKEND_CHILD, then LOG_FILE.
#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/process.h"

namespace velquin::supervisor {

struct BackendSlot {
    std::mutex mutex;
    std::optional<platform::Child> child;
    std::uint64_t launch = 0;  // counts the processes stored, so a watcher knows its own
};

extern BackendSlot BACKEND_CHILD;

// Whether the slot holds a process right now.
bool backend_held();

}  // namespace velquin::supervisor
