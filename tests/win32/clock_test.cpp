/*
 * Checks the Windows clock twice: a table drives the pure FILETIME-to-Unix-seconds arithmetic
 * through its edges, and the live clock is bracketed between two C library readings.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <ctime>

#include "platform/win32/clock_arithmetic.h"

namespace w = velquin::platform::win32;

// The value that maps to 0 is the first that converts, and anything below gives no value;
// 10,000,000 ticks make one second, truncated, so +9999999 still gives 0.
TEST(Win32Clock, FileTimeToUnixSecondsTable) {
    struct Case {
        std::uint64_t file_time;
        std::optional<std::uint64_t> seconds;
    } cases[] = {
        {0, std::nullopt},
        {116444736000000000ULL - 1, std::nullopt},
        {116444736000000000ULL, 0},
        {116444736000000000ULL + 9999999, 0},
        {116444736000000000ULL + 10000000, 1},
        {133485408000000000ULL, 1704067200},  // 2024-01-01 00:00:00 UTC
        {~0ULL, (~0ULL - 116444736000000000ULL) / 10000000},
    };
    for (const auto& c : cases) EXPECT_EQ(w::unix_seconds_from_file_time(c.file_time), c.seconds);
}

TEST(Win32Clock, SystemTimeAgreesWithTheCLibrary) {
    // Both readings are whole seconds taken before and after, so the platform value must fall
    // between them even if a second ticks over meanwhile.
    const auto before = static_cast<std::uint64_t>(std::time(nullptr));
    const auto now = velquin::platform::unix_time_seconds();
    const auto after = static_cast<std::uint64_t>(std::time(nullptr));
    ASSERT_TRUE(now);
    EXPECT_GE(*now, before);
    EXPECT_LE(*now, after);
}
