#pragma once
#include <cstdint>
#include <optional>

namespace velquin::platform {

// Whole seconds since 1970-01-01 00:00:00 UTC, or nothing when the system clock is earlier.
std::optional<std::uint64_t> unix_time_seconds();

}  // namespace velquin::platform
