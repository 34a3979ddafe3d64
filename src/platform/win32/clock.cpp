/*
 * Reads the system clock at its finest resolution as a count of 100 ns units since 1601 and turns
 * it into whole Unix seconds.
 */
#include "platform/clock.h"

#include <windows.h>

#include "platform/win32/clock_arithmetic.h"

namespace velquin::platform {

std::optional<std::uint64_t> unix_time_seconds() {
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    // The two 32-bit halves of FILETIME are joined into one 64-bit count.
    const std::uint64_t ticks =
        (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return win32::unix_seconds_from_file_time(ticks);
}

}  // namespace velquin::platform
