/*
 * Decides whether a page may run a command by looking up permission tables by command name and
 * testing each grant in that row against the call's origin and its window and web view labels. The
 * denied table is searched before the grants table, so a match there refuses the call even when a
 * grant would also allow it. The backend port is passed in on every check, so no remote grant can
 * match until that port is known.
 */
#include "shell/acl.h"

#include <string>

#include "config/url_pattern.h"
#include "shell/label_pattern.h"

namespace velquin::shell {
namespace {

using config::CommandGrant;
using config::GrantOrigin;

struct CallFacts {
    const CallOrigin& origin;
    std::optional<std::uint16_t> backend_port;
};

bool on_backend_port(const std::string& url, std::optional<std::uint16_t> backend_port) {
    // With no backend port known, no remote URL passes, and a URL that does not parse fails as
    // well.
    if (!backend_port) return false;
    auto parts = config::parse_url(url);
    if (!parts) return false;
    // An empty port is the scheme's default one.
    const std::string port = parts->port.empty() && parts->protocol == "http" ? "80" : parts->port;
    return port == std::to_string(*backend_port);
}

bool origin_matches(const GrantOrigin& grant, const CallFacts& call) {
    // A Local grant admits exactly the local calls; a remote grant needs a remote call, a pattern,
    // a URL match and the backend's port.
    if (grant.kind == GrantOrigin::Kind::Local) return call.origin.local;
    return !call.origin.local && grant.pattern && grant.pattern->matches(call.origin.url) &&
           on_backend_port(call.origin.url, call.backend_port);
}

bool any_label_matches(const std::vector<std::string>& patterns, std::string_view label) {
    for (auto& pattern : patterns) {
        if (label_matches(pattern, label)) return true;
    }
    return false;
}

bool grant_matches(const CommandGrant& grant, std::string_view window_label,
                   std::string_view webview_label, const CallFacts& call) {
    // Either label list can admit the call: a matching webview pattern or a matching window
    // pattern is enough.
    return origin_matches(grant.origin, call) &&
           (any_label_matches(grant.webview_patterns, webview_label) ||
            any_label_matches(grant.window_patterns, window_label));
}

bool row_matches(const config::GrantTable& table, std::string_view command,
                 std::string_view window_label, std::string_view webview_label,
                 const CallFacts& call) {
    auto row = table.find(std::string(command));
    if (row == table.end()) return false;
    for (auto& grant : row->second) {
        if (grant_matches(grant, window_label, webview_label, call)) return true;
    }
    return false;
}

Error refused(std::string_view command) {
    return make_error("Command " + std::string(command) + " not allowed by ACL");
}

}  // namespace

Result<void> check_command(const config::Permissions& permissions, std::string_view command,
                           std::string_view window_label, std::string_view webview_label,
                           const CallOrigin& origin, std::optional<std::uint16_t> backend_port) {
    const CallFacts call{origin, backend_port};
    // This shell has no channel-fetch command, so nothing bypasses the check.
    bool built_in = command.starts_with("plugin:");
    // Local application commands run unchecked when the configuration has no application ACL;
    // commands named "plugin:..." are always checked.
    if (!built_in && origin.local && !permissions.has_app_acl) return {};

    if (row_matches(permissions.denied, command, window_label, webview_label, call)) {
        return refused(command);
    }
    if (!row_matches(permissions.grants, command, window_label, webview_label, call)) {
        return refused(command);
    }
    return {};
}

}  // namespace velquin::shell
