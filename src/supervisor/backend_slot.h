#pragma once
// BACKEND_CHILD: the one running backend process. Lock order: BACKEND_CHILD, then LOG_FILE.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/process.h"
#include "supervisor/stream_end.h"

namespace velquin::supervisor {

struct BackendSlot {
    std::mutex mutex;
    std::optional<platform::Child> child;
    std::uint64_t launch = 0;  // counts the processes stored, so a watcher knows its own
    std::shared_ptr<StreamEnd> stderr_end;  // reached when the error watcher has read it all
};

extern BackendSlot BACKEND_CHILD;

// Whether the slot holds a process right now.
bool backend_held();

}  // namespace velquin::supervisor
