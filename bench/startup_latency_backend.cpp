// The stand-in backend of startup_latency_bench, run as jre/bin/java: reads the clock, writes
// the readiness line with its port, and reads the clock again when the first HTTP request
// arrives; both readings go to the file named by VELQUIN_BENCH_STAMPS. Serves a plain page
// until its parent is gone.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A steady-clock reading in nanoseconds; only the difference of two readings means anything, which
// is why both stamps come from this one function.
long long now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void answer(int client) {
    std::string request;
    char buffer[4096];
    // Reads until the blank line that ends the headers, or until the client closes or a read
    // fails; the request's content is never looked at.
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = read(client, buffer, sizeof buffer);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string body = "<!doctype html><body style=\"background:#1f6f5c\">ready</body>";
    const std::string response = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
                                 body;
    [[maybe_unused]] const ssize_t written = write(client, response.data(), response.size());
    close(client);
}

}  // namespace

int main() {
    const char* stamps = std::getenv("VELQUIN_BENCH_STAMPS");
    // The address stays zeroed apart from family and loopback, so its port is 0: bind picks a free
    // port and getsockname reads it back for the readiness line.
    const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // Any failure here, a missing VELQUIN_BENCH_STAMPS included, exits with 1 before the readiness
    // line is written, so no stamps file ever appears.
    if (!stamps || server < 0 || bind(server, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(server, 16) != 0 ||
        getsockname(server, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return 1;
    }
    const std::string line =
        "Tomcat started on port " + std::to_string(ntohs(address.sin_port)) + " (http)\n";
    // Stamped just before the write, so the measured span includes writing the line.
    const long long written_ns = now_ns();
    if (write(1, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 1;
    bool first = true;
    const pid_t parent = getppid();
    // Runs until the parent process changes, as when the parent exits; the 100 ms poll timeout
    // keeps that check going while no client connects.
    while (getppid() == parent) {
        pollfd ready{server, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) continue;
        const int client = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        const long long requested_ns = now_ns();
        // Only the first accepted connection is stamped; writing a .tmp file and renaming it means
        // the reader, which waits for the path to exist, never finds it half written.
        if (first) {
            first = false;
            const std::string path = stamps, temporary = path + ".tmp";
            if (std::FILE* out = std::fopen(temporary.c_str(), "w")) {
                std::fprintf(out, "%lld %lld\n", written_ns, requested_ns);
                std::fclose(out);
                std::rename(temporary.c_str(), path.c_str());
            }
        }
        answer(client);
    }
}
