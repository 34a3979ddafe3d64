/*
 * Polls a condition at short intervals until it holds or a time limit passes, and splits files
 * into NUL-separated fields, for tests waiting on what helper programs write.
 */
#pragma once
// Waiting for what stand-in programs write.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace velquin::testing {

inline bool eventually(
    const std::function<bool()>& condition, const std::function<void()>& between = [] {},
    std::chrono::seconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        // The deadline is checked only after a failed check, so a condition that becomes true late
        // still counts. With the default 10 s and 20 ms sleeps that is about 500 polls, with
        // `between` run before each sleep.
        if (std::chrono::steady_clock::now() > end) return false;
        between();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The NUL-separated fields of a file.
inline std::vector<std::string> read_fields(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> fields;
    std::string field;
    while (std::getline(in, field, '\0')) fields.push_back(field);
    return fields;
}

}  // namespace velquin::testing
