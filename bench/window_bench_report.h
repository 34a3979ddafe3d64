#pragma once
// What both benchmark programs print once their page has finished loading: the monotonic
// time, their own resident memory and that of their child processes (the web engine's).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace velquin::bench {

inline long status_field_kb(const std::filesystem::path& status, const char* field) {
    std::ifstream in(status);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    }
    return 0;
}

inline long children_rss_kb() {
    long total = 0;
    std::string parent = "PPid:\t" + std::to_string(getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream in(entry.path() / "status");
        std::string line;
        bool child = false;
        while (std::getline(in, line)) {
            if (line == parent) child = true;
        }
        if (child) total += status_field_kb(entry.path() / "status", "VmRSS:");
    }
    return total;
}

inline void report_loaded() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf("%lld %ld %ld\n", static_cast<long long>(std::chrono::nanoseconds(now).count()),
                status_field_kb("/proc/self/status", "VmRSS:"), children_rss_kb());
    std::fflush(stdout);
}

}  // namespace velquin::bench
