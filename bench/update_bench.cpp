// The updater's cost beside the tools it drives, each pair measured in the same run:
// download_update fetching a throttled 64 MiB installer (the shell's own CPU time) against curl
// alone, and the verification of a 256 MiB file against sha256sum alone.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <fstream>
#include <random>

#include "http_server.h"
#include "platform/process.h"
#include "updater/download.h"
#include "updater/hash.h"
#include "updater/installer_files.h"

namespace {

using velquin::testing::HttpServer;
namespace updater = velquin::updater;
namespace platform = velquin::platform;

constexpr std::size_t kDownloadSize = 64u << 20;
constexpr std::size_t kVerifySize = 256u << 20;

double cpu_seconds(int who) {
    rusage usage{};
    ::getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void write_random(const std::filesystem::path& file, std::size_t size) {
    std::mt19937_64 generator(11);
    std::vector<std::uint64_t> block(1 << 17);
    std::ofstream out(file, std::ios::binary);
    for (std::size_t written = 0; written < size; written += block.size() * 8) {
        for (auto& word : block) word = generator();
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(block.size() * 8));
    }
}

struct Fixture {
    HttpServer server{{{"/throttled/", "48m"}}};
    velquin::testing::ScratchDir temp;
    std::filesystem::path download_source;
    std::string download_sha256;
    std::filesystem::path verify_file;
    std::string verify_sha256;

    Fixture() {
        download_source = server.root() / "throttled" / "setup.exe";
        std::filesystem::create_directories(download_source.parent_path());
        write_random(download_source, kDownloadSize);
        download_sha256 = **updater::hash_file(platform::system_tools(), download_source);
        verify_file = updater::installer_path(temp.path(), "9.9.9");
        write_random(verify_file, kVerifySize);
        verify_sha256 = **updater::hash_file(platform::system_tools(), verify_file);
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

updater::DownloadChildSlot slot;
std::atomic<bool> cancelled{false};
updater::VerifiedInstallers verified;

updater::DownloadSetup setup_in(const std::filesystem::path& temp) {
    return {.temp_dir = temp,
            .tools = platform::system_tools(),
            .slot = slot,
            .cancelled = cancelled,
            .verified = verified,
            .emit = [](std::string_view, velquin::shell::Json) {}};
}

void BM_download_update_throttled_64MiB(benchmark::State& state) {
    auto& f = fixture();
    double own_cpu = 0;
    for (auto _ : state) {
        velquin::testing::ScratchDir temp;
        const double before = cpu_seconds(RUSAGE_SELF);
        const auto done = updater::download_update_with(
            setup_in(temp.path()),
            {f.server.url("/throttled/setup.exe"), f.download_sha256, kDownloadSize, "1.0.0"});
        own_cpu += cpu_seconds(RUSAGE_SELF) - before;
        if (!done.ok()) state.SkipWithError(done.error().c_str());
    }
    state.counters["shell_cpu_ms"] =
        benchmark::Counter(own_cpu * 1e3 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_download_update_throttled_64MiB)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_curl_alone_throttled_64MiB(benchmark::State& state) {
    auto& f = fixture();
    double curl_cpu = 0;
    for (auto _ : state) {
        velquin::testing::ScratchDir temp;
        const double before = cpu_seconds(RUSAGE_CHILDREN);
        platform::SpawnRequest request;
        request.program = "curl";
        request.search_path = true;
        request.args = {"-L",
                        "--fail",
                        "-s",
                        "-C",
                        "-",
                        "-o",
                        (temp.path() / "setup.exe").string(),
                        f.server.url("/throttled/setup.exe")};
        const auto run = platform::run_captured(request);
        curl_cpu += cpu_seconds(RUSAGE_CHILDREN) - before;
        if (!run.ok() || run->exit_code != 0) state.SkipWithError("curl failed");
    }
    state.counters["curl_cpu_ms"] =
        benchmark::Counter(curl_cpu * 1e3 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_curl_alone_throttled_64MiB)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_verify_256MiB(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        // The file is complete, so only the verification runs.
        const auto done = updater::download_update_with(
            setup_in(f.temp.path()),
            {"http://127.0.0.1:1/", f.verify_sha256, kVerifySize, "9.9.9"});
        if (!done.ok()) state.SkipWithError(done.error().c_str());
    }
}
BENCHMARK(BM_verify_256MiB)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_sha256sum_alone_256MiB(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        platform::SpawnRequest request;
        request.program = "sha256sum";
        request.search_path = true;
        request.args = {f.verify_file.string()};
        const auto run = platform::run_captured(request);
        if (!run.ok() || run->exit_code != 0) state.SkipWithError("sha256sum failed");
    }
}
BENCHMARK(BM_sha256sum_alone_256MiB)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
