#pragma once
// The file-time epoch (1601-01-01, 100 ns units) to Unix seconds.
#include <cstdint>
#include <optional>

namespace velquin::platform::win32 {

inline constexpr std::uint64_t kUnixEpochAsFileTime = 116444736000000000ULL;
inline constexpr std::uint64_t kFileTimeUnitsPerSecond = 10000000ULL;

// Whole seconds since 1970, nothing for a time before 1970.
constexpr std::optional<std::uint64_t> unix_seconds_from_file_time(std::uint64_t file_time) {
    if (file_time < kUnixEpochAsFileTime) return std::nullopt;
    return (file_time - kUnixEpochAsFileTime) / kFileTimeUnitsPerSecond;
}

}  // namespace velquin::platform::win32
