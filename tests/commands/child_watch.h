#pragma once
// Waiting for files written by stand-in programs, and looking for this process's zombies.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace velquin::testing {

inline bool eventually(
    const std::function<bool()>& condition, const std::function<void()>& between = [] {},
    std::chrono::seconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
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

// Children of this process that have ended and not been reaped.
inline int zombie_children() {
    int count = 0;
    const std::string self = std::to_string(getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream in(entry.path() / "stat");
        std::string line;
        if (!std::getline(in, line)) continue;
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state, ppid;
        rest >> state >> ppid;
        if (ppid == self && state == "Z") ++count;
    }
    return count;
}

}  // namespace velquin::testing
