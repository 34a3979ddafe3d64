// Latency from the backend's readiness line to the web view's request for the backend's page:
// the real program (supervisor, hand-over to the main loop, webkit_web_view_load_uri) against
// a bare GTK + WebKitGTK program that reads the same line itself. The stand-in backend is a
// compiled program (startup_latency_backend) that stamps both moments with the same clock.
// Runs alternate. Run: tools/with-xvfb.sh build/bench/startup_latency_bench [pairs]
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "bench_run.h"
#include "figures.h"
#include "shell/gpu_acceleration.h"
#include "shell/gtk/graphics_facts.h"

namespace fs = std::filesystem;
using velquin::bench::Command;

namespace {

struct Outcome {
    std::optional<double> ms;  // the readiness line to the page request
    std::string failure;       // why there is none
};

std::string status_text(int status) {
    if (WIFEXITED(status)) return "it exited with code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "it was ended by signal " + std::to_string(WTERMSIG(status));
    return "it ended";
}

Outcome measure(const Command& command, const fs::path& stamps) {
    fs::remove(stamps);
    velquin::bench::BenchRun run(command);
    if (!run.started()) return {std::nullopt, "it could not be started"};
    while (!fs::exists(stamps)) {
        if (auto status = run.ended()) {
            if (fs::exists(stamps)) break;  // written just before the end
            return {std::nullopt,
                    status_text(*status) + "; its standard error:\n" + run.error_output()};
        }
        if (std::chrono::steady_clock::now() - run.started_at() > std::chrono::seconds(60)) {
            return {std::nullopt,
                    "no page request within 60 s; its standard error:\n" + run.error_output()};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    long long written = 0, requested = 0;
    std::ifstream(stamps) >> written >> requested;
    return {static_cast<double>(requested - written) / 1e6, {}};
}

// A folder laid out as the installed program runs: the executable with the page bridge's
// extension beside it, none of it writable by others, and the stand-in backend in resources/.
void lay_out(const fs::path& app) {
    const fs::path program = VELQUIN_BENCH_PROGRAM;
    const fs::path resources = app / "resources";
    fs::create_directories(resources / "jre" / "bin");
    fs::copy_file(program, app / "velquin");
    fs::copy(program.parent_path() / "web-extensions", app / "web-extensions",
             fs::copy_options::recursive);
    for (const fs::path& folder : {app, app / "web-extensions"}) {
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    }
    fs::copy_file(VELQUIN_BENCH_BACKEND, resources / "jre" / "bin" / "java");
    std::ofstream(resources / "app.jar").flush();
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) {
        std::puts("startup_latency_bench: no DISPLAY; run it under tools/with-xvfb.sh");
        return 0;
    }
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    std::string pattern = fs::temp_directory_path() / "velquin-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("startup_latency_bench: no temporary folder");
        return 1;
    }
    const fs::path app = pattern, resources = app / "resources";
    lay_out(app);
    const fs::path stamps = app / "stamps";

    std::vector<std::string> bare{VELQUIN_BENCH_BARE, "--backend=" + resources.string()};
    if (!velquin::shell::keep_gpu_acceleration(velquin::shell::read_graphics_facts())) {
        bare.push_back("--policy=never");  // as the shell chooses here
    }
    const std::map<std::string, std::string> env{{"VELQUIN_BENCH_STAMPS", stamps.string()}};
    std::vector<double> program, reference;
    for (int i = 0; i < pairs; ++i) {
        const Outcome p = measure({{(app / "velquin").string()}, env}, stamps);
        const Outcome r = p.ms ? measure({bare, env}, stamps) : Outcome{};
        // A run that never reaches the page measures nothing: say why and stop.
        for (const auto& [name, outcome] : {std::pair{"velquin", &p}, std::pair{"bare", &r}}) {
            if (outcome->ms || outcome->failure.empty()) continue;
            std::fprintf(stderr,
                         "startup_latency_bench: %s did not request the backend's page: %s\n", name,
                         outcome->failure.c_str());
            fs::remove_all(app);
            return 1;
        }
        program.push_back(*p.ms);
        reference.push_back(*r.ms);
    }
    velquin::bench::print_figure("readiness line → the web view's request for the backend's page",
                                 "velquin", program, "bare", reference, "ms");
    fs::remove_all(app);
}
