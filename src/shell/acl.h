#pragma once
// The grant check run for every page command call before any handler.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "config/permissions.h"

namespace velquin::shell {

// Where a call comes from, as the browser engine reports it (never as page script says).
struct CallOrigin {
    bool local = false;  // a page of the shell's own page host
    std::string url;     // the calling frame's full URL (for Remote calls)
};

// The port of the backend this shell started: set by the start-up thread, read by the check.
class BackendPort {
  public:
    void set(std::uint16_t port) { port_.store(port); }
    std::optional<std::uint16_t> get() const {
        const int port = port_.load();
        if (port < 0) return std::nullopt;
        return static_cast<std::uint16_t>(port);
    }

  private:
    std::atomic<int> port_{-1};
};

// Allowed, or refused with "Command {} not allowed by ACL". A remote grant admits only the
// backend this shell started: its pattern must match and the page's port be `backend_port`
// (none before the backend named its port), so another local server is a foreign origin.
Result<void> check_command(const config::Permissions& permissions, std::string_view command,
                           std::string_view window_label, std::string_view webview_label,
                           const CallOrigin& origin, std::optional<std::uint16_t> backend_port);

}  // namespace velquin::shell
