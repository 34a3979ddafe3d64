// Time from exec to the loading page's load-finished, and resident memory then: the shell's
// window "main" against a bare GTK + WebKitGTK window, alternating, each with a fresh
// profile. Needs an X display (tools/with-xvfb.sh). Prints figures; never fails on them.
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Sample {
    double ms;
    long rss_kb, children_kb;
};

std::optional<Sample> run_once(const char* program) {
    std::string scratch = (std::filesystem::temp_directory_path() / "velquin-bench-XXXXXX");
    if (!mkdtemp(scratch.data())) return std::nullopt;
    setenv("XDG_DATA_HOME", (scratch + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (scratch + "/cache").c_str(), 1);
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(program), nullptr};
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string line;
    char buffer[256];
    ssize_t n;
    while (spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0) line.append(buffer, n);
    close(out[0]);
    if (spawned == 0) waitpid(pid, nullptr, 0);
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    long long finished = 0;
    Sample sample{};
    if (std::sscanf(line.c_str(), "%lld %ld %ld", &finished, &sample.rss_kb, &sample.children_kb) !=
        3) {
        return std::nullopt;
    }
    auto begun = std::chrono::nanoseconds(start.time_since_epoch()).count();
    sample.ms = static_cast<double>(finished - begun) / 1e6;
    return sample;
}

void print(const char* name, std::vector<Sample> samples) {
    if (samples.empty()) {
        std::printf("%-22s no successful run\n", name);
        return;
    }
    auto median = [&](auto field) {
        std::vector<double> values;
        for (const auto& s : samples) values.push_back(static_cast<double>(field(s)));
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::printf(
        "%-22s runs %2zu  load-finished median %7.1f ms  rss median %7.0f KiB"
        "  (+ web processes %7.0f KiB)\n",
        name, samples.size(), median([](const Sample& s) { return s.ms; }),
        median([](const Sample& s) { return s.rss_kb; }),
        median([](const Sample& s) { return s.children_kb; }));
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) {
        std::puts("window_bench: no DISPLAY; run it under tools/with-xvfb.sh");
        return 0;
    }
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    std::vector<Sample> shell, bare;
    for (int i = 0; i < runs; ++i) {
        if (auto s = run_once(VELQUIN_BENCH_SHELL)) shell.push_back(*s);
        if (auto s = run_once(VELQUIN_BENCH_BARE)) bare.push_back(*s);
    }
    print("shell window \"main\"", shell);
    print("bare GTK + WebKitGTK", bare);
}
