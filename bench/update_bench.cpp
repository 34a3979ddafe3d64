// The updater's download against the tools it drives, like with like: download_update fetching
// a throttled 64 MiB installer and verifying it (wall time; CPU of the shell and of its
// children) against curl followed by sha256sum on the same file (wall time; their CPU).
// Runs alternate. Run: build/bench/update_bench [pairs]
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>

#include "figures.h"
#include "http_server.h"
#include "platform/process.h"
#include "scratch_dir.h"
#include "updater/download.h"
#include "updater/hash.h"

namespace {

using velquin::testing::HttpServer;
using velquin::testing::ScratchDir;
namespace updater = velquin::updater;
namespace platform = velquin::platform;
using Clock = std::chrono::steady_clock;

// 64 MiB: 64 << 20 = 67,108,864 bytes.
constexpr std::size_t kDownloadSize = 64u << 20;

// User plus system time of `who` in seconds; for example 1 s and 500000 µs of user time with
// 250000 µs of system time gives 1.75.
double cpu_seconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void write_random(const std::filesystem::path& file, std::size_t size) {
    // A fixed seed gives the same bytes on every run; each block is 1 << 17 words of 8 bytes, 1
    // MiB, so 64 MiB takes 64 blocks and a size that is not a whole number of MiB is rounded up to
    // one.
    std::mt19937_64 generator(11);
    std::vector<std::uint64_t> block(1 << 17);
    std::ofstream out(file, std::ios::binary);
    for (std::size_t written = 0; written < size; written += block.size() * 8) {
        for (auto& word : block) word = generator();
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(block.size() * 8));
    }
}

struct Cost {
    double wall_ms = 0, cpu_ms = 0;
};

// Wall time and CPU time (this process and the children it waited for) of `work`.
template <typename Work>
std::optional<Cost> cost_of(Work work) {
    // RUSAGE_CHILDREN counts only children already waited for, so a child still running when work
    // returns adds nothing; a failed work returns nullopt and measures nothing.
    const double cpu = cpu_seconds(RUSAGE_SELF) + cpu_seconds(RUSAGE_CHILDREN);
    const auto start = Clock::now();
    if (!work()) return std::nullopt;
    return Cost{std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
                (cpu_seconds(RUSAGE_SELF) + cpu_seconds(RUSAGE_CHILDREN) - cpu) * 1e3};
}

// Looks the program up on PATH; true only when it ran and exited with code 0.
bool run_tool(const std::string& program, std::vector<std::string> args) {
    platform::SpawnRequest request;
    request.program = program;
    request.search_path = true;
    request.args = std::move(args);
    const auto run = platform::run_captured(request);
    return run.ok() && run->exit_code == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    // Files under /throttled/ are served at the rate "48m", which the first figure's title gives
    // as 48 MiB/s; 64 MiB then takes about 1.3 s.
    HttpServer server{{{"/throttled/", "48m"}}};
    const auto source = server.root() / "throttled" / "setup.exe";
    std::filesystem::create_directories(source.parent_path());
    write_random(source, kDownloadSize);
    const std::string sha256 = **updater::hash_file(platform::system_tools(), source);
    const std::string url = server.url("/throttled/setup.exe");

    // The slot, the cancel flag and the verified set are shared by every pair; the flag is never
    // set, so no download is cancelled.
    updater::DownloadChildSlot slot;
    std::atomic<bool> cancelled{false};
    updater::VerifiedInstallers verified;
    std::vector<double> shell_wall, shell_cpu, tools_wall, tools_cpu;
    for (int i = 0; i < pairs; ++i) {
        // Fresh folders each pair, so curl's -C - finds no earlier file to resume and both sides
        // fetch all 64 MiB.
        ScratchDir shell_temp, tools_temp;
        const auto shell = cost_of([&] {
            const updater::DownloadSetup setup{
                .temp_dir = shell_temp.path(),
                .tools = platform::system_tools(),
                .slot = slot,
                .cancelled = cancelled,
                .verified = verified,
                .emit = [](std::string_view, velquin::shell::Json) {}};
            return updater::download_update_with(setup, {url, sha256, kDownloadSize, "1.0.0"}).ok();
        });
        const auto tools = cost_of([&] {
            const std::string file = (tools_temp.path() / "setup.exe").string();
            return run_tool("curl", {"-L", "--fail", "-s", "-C", "-", "-o", file, url}) &&
                   run_tool("sha256sum", {file});
        });
        // A pair counts only when both sides succeeded, which keeps the four vectors of equal
        // length and index-aligned.
        if (!shell || !tools) continue;
        shell_wall.push_back(shell->wall_ms);
        shell_cpu.push_back(shell->cpu_ms);
        tools_wall.push_back(tools->wall_ms);
        tools_cpu.push_back(tools->cpu_ms);
    }
    using velquin::bench::print_figure;
    print_figure("download + verification of 64 MiB at 48 MiB/s, wall time", "download_update",
                 shell_wall, "curl; sha256sum", tools_wall, "ms");
    print_figure("the same, CPU time (with children)", "download_update", shell_cpu,
                 "curl; sha256sum", tools_cpu, "ms");
}
