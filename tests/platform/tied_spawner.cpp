// Starts the program named by its argument tied to this process twice, once from a thread that
// ends at once and once from the main thread; prints both process ids, then waits to be killed.
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <thread>

#include "platform/process.h"

int main(int argc, char** argv) {
    namespace p = velquin::platform;
    if (argc != 2) return 2;
    p::SpawnRequest request;
    request.program = argv[1];
    request.end_with_shell = true;
    std::optional<p::Child> from_thread;
    std::thread([&] {
        if (auto child = p::spawn(request)) from_thread = std::move(child).value();
    }).join();
    auto from_main = p::spawn(request);
    if (!from_thread || !from_main) return 3;
    std::printf("%ld %ld\n", from_thread->id(), from_main->id());
    std::fflush(stdout);
    for (;;) ::pause();
}
