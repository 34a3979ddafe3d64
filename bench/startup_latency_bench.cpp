// Latency from a stand-in backend writing its port line to the navigation request of the
// start-up sequence: median and worst of 200 starts. Prints figures; never fails on them.
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "supervisor/backend.h"
#include "supervisor/backend_launch.h"
#include "supervisor/startup_core.h"

namespace fs = std::filesystem;
namespace sv = velquin::supervisor;
using Clock = std::chrono::system_clock;

namespace {

void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::trunc) << text;
}

}  // namespace

int main() {
    std::string pattern = fs::temp_directory_path() / "velquin-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return 1;
    const fs::path scratch = pattern;
    ::setenv("APPDATA", scratch.c_str(), 1);  // keeps the real log untouched

    const fs::path stamp = scratch / "written";
    const fs::path java = scratch / "jre" / "bin" / "java";
    // The stand-in reads the clock and writes its port line at once, then hands the reading
    // over through a file and stays up like a backend.
    write_text(java,
               "#!/bin/sh\nexec python3 -c '\n"
               "import os, sys, time\n"
               "t = time.time_ns()\n"
               "os.write(1, b\"Tomcat started on port 8080 (http)\\n\")\n"
               "open(sys.argv[1] + \".tmp\", \"w\").write(str(t))\n"
               "os.rename(sys.argv[1] + \".tmp\", sys.argv[1])\n"
               "time.sleep(30)\n' '" +
                   stamp.string() + "'\n");
    ::chmod(java.c_str(), 0755);
    write_text(scratch / "app.jar", "");

    Clock::time_point navigated;
    sv::StartupShell shell{
        .resource_dir = [&] { return velquin::Result<fs::path>(scratch); },
        .window_exists = [](std::string_view) { return true; },
        .navigate =
            [&](std::string_view, std::string) {
                navigated = Clock::now();
                return velquin::Result<void>();
            },
        .build_window = [](velquin::shell::WindowBuild) { return velquin::Result<void>(); },
        .focus_window = [](std::string_view) { return velquin::Result<void>(); },
    };
    const sv::StartBackend start = [&](const fs::path& dir, const std::vector<std::string>& args,
                                       const std::optional<std::string>& marker) {
        sv::BackendStart s;
        s.resource_dir = dir;
        s.extra_args = args;
        s.ready_marker = marker;
        return sv::launch_backend(s);
    };

    std::vector<double> micros;
    for (int i = 0; i < 200; ++i) {
        fs::remove(stamp);
        sv::run_startup_sequence(sv::take_startup_ticket(), shell, start, {}, std::nullopt);
        while (!fs::exists(stamp)) std::this_thread::sleep_for(std::chrono::microseconds(100));
        long long written_ns = 0;
        std::ifstream(stamp) >> written_ns;
        sv::kill_backend();
        const auto navigated_ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(navigated.time_since_epoch())
                .count();
        micros.push_back(static_cast<double>(navigated_ns - written_ns) / 1000.0);
    }
    std::sort(micros.begin(), micros.end());
    std::printf("port line to navigation request, 200 starts: median %.1f us, worst %.1f us\n",
                micros[micros.size() / 2], micros.back());
    std::printf("(from the stand-in's clock reading just before its write(2))\n");
    fs::remove_all(scratch);
    return 0;
}
