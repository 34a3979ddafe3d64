/*
 * Runs a private nginx as a child process that serves files from a temporary www folder on a free
 * loopback port, with optional per-prefix rate limits. The constructor picks a port, writes a
 * config that keeps every nginx path inside the temporary folder, forks and execs nginx, and polls
 * until the port accepts connections. Up to five attempts cover a port taken between probing and
 * binding. put writes files under the root and url builds addresses for them. stop, also run by
 * the destructor, terminates and reaps the child.
 */
#include "http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

namespace velquin::testing {
namespace {

// Returns 0 on failure. The socket is closed before nginx binds, so another process may take the
// port in between, which the constructor's retries absorb.
std::uint16_t free_loopback_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    std::uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

bool accepts_connections(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

std::string config_text(const std::filesystem::path& prefix, const std::filesystem::path& root,
                        std::uint16_t port, const std::vector<ThrottledLocation>& throttled) {
    const std::string p = prefix.string();
    // With daemon and master_process off, nginx stays the single forked process, so pid_ is both
    // the server and the process stop reaps.
    std::string text = "daemon off;\nmaster_process off;\nworker_processes 1;\n";
    text += "error_log " + p + "/error.log warn;\npid " + p + "/nginx.pid;\n";
    text += "events { worker_connections 64; }\nhttp {\n  access_log off;\n";
    // Logs, pid and temp paths all go under the prefix, so nginx writes nothing outside the test
    // folder.
    for (const char* kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
        text += std::string("  ") + kind + "_temp_path " + p + "/" + kind + ";\n";
    }
    text += "  default_type application/octet-stream;\n";
    text += "  server {\n    listen 127.0.0.1:" + std::to_string(port) + ";\n";
    text += "    root " + root.string() + ";\n";
    for (const auto& location : throttled) {
        // Throttles responses under that prefix, for example limit_rate 200k for /slow/.
        text += "    location " + location.prefix + " { limit_rate " + location.rate + "; }\n";
    }
    text += "  }\n}\n";
    return text;
}

}  // namespace

HttpServer::HttpServer(std::vector<ThrottledLocation> throttled) : root_(dir_.path() / "www") {
    std::filesystem::create_directories(root_);
    // If all five attempts fail, the server is left stopped. Tests assert running() before using
    // it.
    for (int attempt = 0; attempt < 5 && !start(throttled); ++attempt) {
    }
}

HttpServer::~HttpServer() {
    stop();
}

bool HttpServer::start(const std::vector<ThrottledLocation>& throttled) {
    port_ = free_loopback_port();
    if (port_ == 0) return false;
    const auto conf = dir_.path() / "nginx.conf";
    // Rewritten on each attempt, because the port changes.
    std::ofstream(conf) << config_text(dir_.path(), root_, port_, throttled);
    const std::string prefix = dir_.path().string() + "/";
    const std::string error_log = dir_.path().string() + "/startup.log";

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Never outlive the test process.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // PR_SET_PDEATHSIG kills nginx if the test process dies. The parent check covers a parent
        // that died before the call took effect.
        if (::getppid() != parent) ::_exit(127);
        // Standard streams go to /dev/null, and startup errors go to startup.log through -e.
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execl("/usr/sbin/nginx", "nginx", "-p", prefix.c_str(), "-e", error_log.c_str(), "-c",
                conf.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid < 0) return false;
    pid_ = pid;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (accepts_connections(port_)) return true;
        int status = 0;
        // If nginx has already exited, for example because the port was taken, it is reaped and
        // the attempt fails so the constructor can retry on another port.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Ten seconds without a connection: the child is stopped before failure is reported.
    stop();
    return false;
}

void HttpServer::stop() {
    // A pid_ of 0 or less means there is no child, so a second call does nothing.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // Sends SIGTERM and polls for 5 s, then falls back to SIGKILL and a blocking wait. Either way
    // the child is reaped and not left for the no-children check.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
}

std::string HttpServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::filesystem::path HttpServer::put(std::string_view path, std::string_view content) const {
    // relative_path drops the leading slash. Appending an absolute path would replace root_
    // instead of landing under it.
    const auto file = root_ / std::filesystem::path(path).relative_path();
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    return file;
}

}  // namespace velquin::testing
