/*
 * Tests check_command, the gate deciding whether a page may call a command, against the
 * permissions that config::build_permissions makes. Each call gives the command, the window and
 * webview labels, the call's origin (local app page or remote URL) and the port the backend has
 * named; a refusal carries the message "Command X not allowed by ACL". The table covers exact
 * command names, the backend's loopback origin as the only accepted remote, and local pages only
 * in the main window. The other tests edit a copy of the permissions to show deny entries, the app
 * ACL flag and webview-only patterns.
 */
#include "shell/acl.h"

#include <gtest/gtest.h>

#include <string>

#include "config/permissions.h"

namespace velquin::shell {
namespace {

const config::Permissions& permissions() {
    // Built once and shared by the tests that use the stock permissions; tests that change grants
    // build their own copy instead.
    static const config::Permissions p = config::build_permissions();
    return p;
}

// Must match kBackendPort, since a remote grant accepts only pages on the port passed to
// check_command.
constexpr const char* kBackend = "http://127.0.0.1:18081/";
constexpr std::uint16_t kBackendPort = 18081;

struct Case {
    const char* command;
    const char* window;
    bool local;
    const char* url;
    bool allowed;
};

TEST(CheckCommand, GrantsOnlyTheMainWindowsOwnAndLoopbackPages) {
    // Remote passes include userinfo, a deep path, a query and a fragment on the backend origin;
    // localhost by name, https, another port and a URL with no port (port 80 against 18081) are
    // refused, and so are near-miss names differing in case, a trailing space or a missing plugin:
    // prefix.
    const Case cases[] = {
        {"cancel_update", "main", false, kBackend, true},
        {"open_url", "main", false, "http://127.0.0.1:18081/deep/er/page?x=1#frag", true},
        {"open_url", "main", false, "http://u:p@127.0.0.1:18081/", true},
        // Another local server, whoever runs it, is not our backend.
        {"download_update", "main", false, "http://127.0.0.1:18082/", false},
        {"install_update", "main", false, "http://127.0.0.1:9/deep/er/page?x=1#frag", false},
        {"plugin:event|listen", "main", false, "http://127.0.0.1:18082/", false},
        {"app_version", "main", false, "http://127.0.0.1/", false},
        {"plugin:event|listen", "main", false, kBackend, true},
        {"plugin:resources|close", "main", false, kBackend, true},
        {"plugin:tray|set_title", "main", false, kBackend, true},
        {"plugin:menu|is_enabled", "main", false, kBackend, true},
        {"plugin:window|is_enabled", "main", false, kBackend, true},
        {"plugin:window|internal_toggle_maximize", "main", false, kBackend, true},
        {"plugin:app|shell_version", "main", false, kBackend, true},
        {"plugin:window|set_title", "main", false, kBackend, false},
        {"plugin:window|close", "main", false, kBackend, false},
        {"plugin:window|toggle_maximize", "main", false, kBackend, false},
        {"plugin:app|app_hide", "main", false, kBackend, false},
        {"plugin:webview|set_webview_size", "main", false, kBackend, false},
        {"no_such_command", "main", false, kBackend, false},
        {"Open_url", "main", false, kBackend, false},
        {"open_url ", "main", false, kBackend, false},
        {"event|listen", "main", false, kBackend, false},
        {"open_url", "main", false, "http://localhost:18081/", false},
        {"plugin:event|listen", "main", false, "http://localhost:18081/", false},
        {"app_version", "main", false, "https://127.0.0.1:18081/", false},
        {"plugin:app|version", "main", false, "https://127.0.0.1:18081/", false},
        {"app_version", "main", false, "", false},
        {"app_version", "main", true, "velquin://localhost/index.html", true},
        {"plugin:event|listen", "main", true, "velquin://localhost/index.html", true},
        {"app_version", "error", true, "velquin://localhost/error.html", false},
        {"plugin:event|listen", "error", true, "velquin://localhost/error.html", false},
        {"app_version", "error", false, kBackend, false},
        {"app_version", "Main", false, kBackend, false},
        {"app_version", "main2", false, kBackend, false},
    };
    for (auto& c : cases) {
        // The window label is passed twice, as both the window and the webview label.
        auto result = check_command(permissions(), c.command, c.window, c.window,
                                    CallOrigin{c.local, c.url}, kBackendPort);
        EXPECT_EQ(result.ok(), c.allowed) << c.command << " from " << c.window << " " << c.url;
        // Every refusal, whatever its cause, has the same message shape.
        if (!result.ok()) {
            EXPECT_EQ(result.error(), std::string("Command ") + c.command + " not allowed by ACL");
        }
    }
}

TEST(CheckCommand, DeniedTableWinsOverAGrant) {
    config::Permissions p = config::build_permissions();
    // With the first of the copied grants removed, only the remaining ones are denied: the remote
    // call is refused while the local call, still granted, passes.
    p.denied["open_url"] = p.grants.at("open_url");
    p.denied.at("open_url").erase(p.denied.at("open_url").begin());  // Remote only
    EXPECT_FALSE(check_command(p, "open_url", "main", "main", {false, kBackend}, kBackendPort));
    EXPECT_TRUE(check_command(p, "open_url", "main", "main", {true, ""}, kBackendPort));
}

TEST(CheckCommand, RemoteGrantFollowsTheBackendsPort) {
    // Before the backend has named its port no remote page is ours; a restore's new port
    // replaces the old one.
    EXPECT_FALSE(check_command(permissions(), "app_version", "main", "main", {false, kBackend},
                               std::nullopt));
    // A local page does not depend on the port, so it passes even before any port is known.
    EXPECT_TRUE(
        check_command(permissions(), "app_version", "main", "main", {true, ""}, std::nullopt));
    EXPECT_FALSE(check_command(permissions(), "app_version", "main", "main", {false, kBackend},
                               std::uint16_t{18082}));
    // Port 80 matches a URL that names no port, so the scheme's default port counts as the URL's
    // port.
    EXPECT_TRUE(check_command(permissions(), "app_version", "main", "main",
                              {false, "http://127.0.0.1/"}, std::uint16_t{80}));
    // BackendPort starts empty and keeps only the last value set.
    BackendPort port;
    EXPECT_EQ(port.get(), std::nullopt);
    port.set(18081);
    port.set(18082);
    EXPECT_EQ(port.get(), std::optional<std::uint16_t>(18082));
}

TEST(CheckCommand, WithoutTheAppAclFlagLocalAppCommandsSkipTheCheck) {
    config::Permissions p = config::build_permissions();
    p.has_app_acl = false;
    // With has_app_acl false a local call passes even for an unknown command from the error
    // window, yet remote calls and plugin commands are still checked.
    EXPECT_TRUE(check_command(p, "anything", "error", "error", {true, ""}, kBackendPort));
    EXPECT_FALSE(check_command(p, "anything", "main", "main", {false, kBackend}, kBackendPort));
    EXPECT_FALSE(
        check_command(p, "plugin:window|set_title", "main", "main", {true, ""}, kBackendPort));
}

TEST(CheckCommand, WebviewPatternAloneCanMatch) {
    config::Permissions p = config::build_permissions();
    auto& grants = p.grants.at("open_url");
    for (auto& g : grants) {
        // Clearing the window patterns leaves only the webview pattern: the call matches through
        // webview label side-1 though its window is other, and main no longer matches.
        g.window_patterns.clear();
        g.webview_patterns = {"side-*"};
    }
    EXPECT_TRUE(check_command(p, "open_url", "other", "side-1", {false, kBackend}, kBackendPort));
    EXPECT_FALSE(check_command(p, "open_url", "main", "main", {false, kBackend}, kBackendPort));
}

}  // namespace
}  // namespace velquin::shell
