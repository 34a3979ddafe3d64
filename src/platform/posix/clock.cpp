/*
 * Reads the real-time clock, giving nothing on failure or for a time before 1970.
 */
#include "platform/clock.h"

#include <time.h>

namespace velquin::platform {

std::optional<std::uint64_t> unix_time_seconds() {
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0) return std::nullopt;
    return static_cast<std::uint64_t>(now.tv_sec);
}

}  // namespace velquin::platform
