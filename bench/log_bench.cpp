// log_line against a bare write(2) of the same line to a file opened the same way.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "log/log.h"
#include "log/log_sink.h"

namespace {

// Every iteration logs this same message, so both benchmarks write lines of the same length.
const std::string kMessage =
    "[java] 2024-05-01 12:00:00.000  INFO 4242 --- [main] o.s.b.w.e.tomcat";
// Opened by main before any benchmark runs, and shared by all threads of BM_bare_write, so with
// eight threads they all append to one file.
int bare_fd = -1;

void BM_log_line(benchmark::State& state) {
    for (auto _ : state) velquin::log::log_line(kMessage);
    state.SetItemsProcessed(state.iterations());
}
// Registers two runs, one thread and eight, timed by wall clock so that threads waiting on each
// other count.
BENCHMARK(BM_log_line)->Threads(1)->Threads(8)->UseRealTime();

void BM_bare_write(benchmark::State& state) {
    // Formatted once with a fixed time, outside the loop, so the loop times only the write.
    const std::string line = velquin::log::format_log_line(1714564800, kMessage);
    for (auto _ : state) benchmark::DoNotOptimize(::write(bare_fd, line.data(), line.size()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_bare_write)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    std::string pattern = std::filesystem::temp_directory_path() / "velquin-bench-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then names the folder it made.
    if (::mkdtemp(pattern.data()) == nullptr) return 1;
    const std::filesystem::path scratch = pattern;
    ::setenv("APPDATA", scratch.c_str(), 1);  // keeps the real log untouched
    bare_fd =
        ::open((scratch / "bare.log").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    ::close(bare_fd);
    // The error_code overload keeps a failed removal from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return 0;
}
