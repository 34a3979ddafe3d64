// Latency from the backend's readiness line to the web view's request for the backend's page:
// the real program (supervisor, hand-over to the main loop, webkit_web_view_load_uri) against
// a bare GTK + WebKitGTK program that reads the same line itself. The stand-in backend is a
// compiled program (startup_latency_backend) that stamps both moments with the same clock.
// Runs alternate. Run: tools/with-xvfb.sh build/bench/startup_latency_bench [pairs]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "bench_run.h"
#include "figures.h"
#include "shell/gpu_acceleration.h"
#include "shell/gtk/graphics_facts.h"

namespace fs = std::filesystem;
using velquin::bench::Command;

namespace {

// The readiness line to the page request, in milliseconds.
std::optional<double> measure(const Command& command, const fs::path& stamps) {
    fs::remove(stamps);
    velquin::bench::BenchRun run(command);
    if (!run.started()) return std::nullopt;
    while (!fs::exists(stamps)) {
        if (std::chrono::steady_clock::now() - run.started_at() > std::chrono::seconds(60)) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    long long written = 0, requested = 0;
    std::ifstream(stamps) >> written >> requested;
    return static_cast<double>(requested - written) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) {
        std::puts("startup_latency_bench: no DISPLAY; run it under tools/with-xvfb.sh");
        return 0;
    }
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    std::string pattern = fs::temp_directory_path() / "velquin-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) return 1;
    // The program finds its backend in resources/ beside its executable.
    const fs::path app = pattern, resources = app / "resources";
    fs::create_directories(resources / "jre" / "bin");
    fs::copy_file(VELQUIN_BENCH_PROGRAM, app / "velquin");
    fs::copy_file(VELQUIN_BENCH_BACKEND, resources / "jre" / "bin" / "java");
    std::ofstream(resources / "app.jar").flush();
    const fs::path stamps = app / "stamps";

    std::vector<std::string> bare{VELQUIN_BENCH_BARE, "--backend=" + resources.string()};
    if (!velquin::shell::keep_gpu_acceleration(velquin::shell::read_graphics_facts())) {
        bare.push_back("--policy=never");  // as the shell chooses here
    }
    const std::map<std::string, std::string> env{{"VELQUIN_BENCH_STAMPS", stamps.string()}};
    std::vector<double> program, reference;
    for (int i = 0; i < pairs; ++i) {
        auto p = measure({{(app / "velquin").string()}, env}, stamps);
        auto r = measure({bare, env}, stamps);
        if (!p || !r) continue;
        program.push_back(*p);
        reference.push_back(*r);
    }
    velquin::bench::print_figure("readiness line → the web view's request for the backend's page",
                                 "velquin", program, "bare", reference, "ms");
    fs::remove_all(app);
}
