#pragma once
// A real nginx on a free loopback port, serving a folder of files, with Range support and
// per-location throttling. Started in its own temporary prefix; stopped and waited for on
// destruction (and killed with the test process should that die first).
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "scratch_dir.h"

namespace velquin::testing {

struct ThrottledLocation {
    std::string prefix;  // e.g. "/slow/"
    std::string rate;    // nginx limit_rate value, e.g. "64k"
};

class HttpServer {
  public:
    explicit HttpServer(std::vector<ThrottledLocation> throttled = {});
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;
    ~HttpServer();

    bool running() const { return pid_ > 0; }
    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:PORT" + path
    std::string url(std::string_view path) const;
    // Writes a file to be served at `path` (which begins with "/").
    std::filesystem::path put(std::string_view path, std::string_view content) const;
    const std::filesystem::path& root() const { return root_; }

  private:
    bool start(const std::vector<ThrottledLocation>& throttled);
    void stop();

    ScratchDir dir_;
    std::filesystem::path root_;
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace velquin::testing
