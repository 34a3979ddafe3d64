/*
 * Checks the permission tables from build_permissions against lists written out here. The lists
 * cover eleven manifests keyed in byte order, the app's own six permissions, and the core default
 * set naming nine group defaults. They also cover the allow/deny pairing rule with each core
 * group's counts, and the 102-row grant table, which must equal both a hand list and what the
 * default sets allow. Each grant row must hold a local grant followed by a loopback remote grant,
 * both for window main only.
 */
#include "config/permissions.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace velquin::config {
namespace {

// Splits on whitespace so an expected list can be written as one spaced string; an empty string
// gives an empty vector.
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Built once on first use and kept for the whole test binary.
const Permissions& permissions() {
    static const Permissions p = build_permissions();
    return p;
}

TEST(Permissions, ElevenManifestsInByteOrder) {
    std::vector<std::string> keys;
    for (auto& [key, manifest] : permissions().manifests) keys.push_back(key);
    // '__app-acl__' comes first because '_' (0x5F) sorts before 'c' (0x63), and "core" precedes
    // "core:app" because a prefix sorts first.
    EXPECT_EQ(keys, words("__app-acl__ core core:app core:event core:image core:menu core:path "
                          "core:resources core:tray core:webview core:window"));
}

TEST(Permissions, AppManifestHoldsSixPermissions) {
    // The app manifest holds only plain permissions, each allowing its commands with nothing
    // denied and no optional field set.
    const auto& app = permissions().manifests.at("__app-acl__");
    EXPECT_FALSE(app.default_set);
    EXPECT_TRUE(app.sets.empty());
    EXPECT_FALSE(app.global_scope_schema);
    std::map<std::string, std::string> expected = {
        {"allow-folder-picker", "pick_directory"},
        {"allow-open-directory", "open_directory"},
        {"allow-open-url", "open_url"},
        {"allow-restore", "restart_with_restore"},
        {"allow-save-dialog-file", "save_dialog_file"},
        {"allow-updater", "app_version cancel_update check_update download_update install_update"},
    };
    ASSERT_EQ(app.permissions.size(), expected.size());
    for (auto& [id, permission] : app.permissions) {
        SCOPED_TRACE(id);
        EXPECT_EQ(permission.identifier, id);
        EXPECT_EQ(permission.allowed_commands, words(expected.at(id)));
        EXPECT_TRUE(permission.denied_commands.empty());
        EXPECT_FALSE(permission.description || permission.allowed_scope ||
                     permission.denied_scope || permission.platforms || permission.version);
    }
}

TEST(Permissions, CoreDefaultListsTheNineSetsInStoredOrder) {
    const auto& core = permissions().manifests.at("core");
    EXPECT_TRUE(core.permissions.empty());
    EXPECT_TRUE(core.sets.empty());
    ASSERT_TRUE(core.default_set);
    // core holds no permissions of its own, only a default set referring to each group's default,
    // in a fixed order that is not alphabetical.
    EXPECT_EQ(core.default_set->identifier, "default");
    EXPECT_EQ(core.default_set->description, "");
    EXPECT_EQ(core.default_set->permissions,
              words("core:path:default core:event:default core:window:default "
                    "core:webview:default core:app:default core:image:default "
                    "core:resources:default core:menu:default core:tray:default"));
}

struct GroupCounts {
    std::string key;
    std::size_t commands, default_set;
};

TEST(Permissions, GroupsFollowTheRuleWithTheirCounts) {
    const GroupCounts table[] = {
        {"core:app", 15, 8},   {"core:event", 4, 4},    {"core:image", 5, 5},
        {"core:menu", 22, 22}, {"core:path", 8, 8},     {"core:resources", 1, 1},
        {"core:tray", 12, 12}, {"core:webview", 18, 4}, {"core:window", 78, 28},
    };
    std::size_t all_permissions = 0;
    for (auto& row : table) {
        SCOPED_TRACE(row.key);
        const auto& m = permissions().manifests.at(row.key);
        EXPECT_TRUE(m.sets.empty());
        EXPECT_FALSE(m.global_scope_schema);
        // Each command of a group yields one allow- and one deny- permission, so core:window, with
        // 78 commands, holds 156 permissions.
        ASSERT_EQ(m.permissions.size(), 2 * row.commands);
        all_permissions += m.permissions.size();
        std::size_t allows = 0;
        bool seen_deny = false;
        for (auto& [id, p] : m.permissions) {
            EXPECT_EQ(p.identifier, id);
            EXPECT_FALSE(p.description);
            bool allow = id.starts_with("allow-");
            ASSERT_TRUE(allow || id.starts_with("deny-")) << id;
            // Requires every allow- entry to be iterated before any deny- entry.
            EXPECT_FALSE(allow && seen_deny) << "allow- after deny-: " << id;
            seen_deny = seen_deny || !allow;
            const auto& commands = allow ? p.allowed_commands : p.denied_commands;
            const auto& other = allow ? p.denied_commands : p.allowed_commands;
            ASSERT_EQ(commands.size(), 1u) << id;
            EXPECT_TRUE(other.empty()) << id;
            std::string formed = commands[0];
            // The identifier is the command with underscores turned into hyphens. For example,
            // set_as_app_menu gives allow-set-as-app-menu and deny-set-as-app-menu, and each must
            // have its partner.
            for (char& c : formed) c = c == '_' ? '-' : c;
            EXPECT_EQ(id, (allow ? "allow-" : "deny-") + formed);
            EXPECT_TRUE(m.permissions.contains(allow ? "deny-" + formed : "allow-" + formed));
            allows += allow;
        }
        EXPECT_EQ(allows, row.commands);

        ASSERT_TRUE(m.default_set);
        EXPECT_EQ(m.default_set->identifier, "default");
        EXPECT_EQ(m.default_set->description, "");
        const auto& set = m.default_set->permissions;
        EXPECT_EQ(set.size(), row.default_set);
        // A set drops repeats, so an unchanged size shows the default set lists no id twice.
        EXPECT_EQ(std::set<std::string>(set.begin(), set.end()).size(), set.size()) << "repeat";
        for (auto& id : set) {
            EXPECT_TRUE(id.starts_with("allow-") && m.permissions.contains(id)) << id;
        }
    }
    // 326 is twice the 163 commands of the nine rows: 15+4+5+22+8+1+12+18+78.
    EXPECT_EQ(all_permissions, 326u);
}

TEST(Permissions, StoredOrdersAndShellVersion) {
    const auto& m = permissions().manifests;
    const auto& path = m.at("core:path").default_set->permissions;
    EXPECT_EQ(path.front(), "allow-resolve-directory");
    EXPECT_EQ(path.back(), "allow-is-absolute");
    EXPECT_EQ(m.at("core:event").default_set->permissions,
              words("allow-listen allow-unlisten allow-emit allow-emit-to"));
    const auto& app = m.at("core:app");
    EXPECT_EQ(app.permissions.begin()->first, "allow-app-hide");
    EXPECT_EQ(app.permissions.rbegin()->first, "deny-version");
    // Index 2 checks the stored order of the core:app default set, not a sorted order.
    EXPECT_EQ(app.default_set->permissions[2], "allow-shell-version");
    // The identifier uses hyphens while allowed_commands keeps the underscores.
    EXPECT_EQ(
        m.at("core:menu").permissions.at("allow-set-as-windows-menu-for-nsapp").allowed_commands,
        words("set_as_windows_menu_for_nsapp"));
}

// The 102 rows, written out independently of the data tables.
const std::map<std::string, std::string> kExpectedRows = {
    {"",
     "app_version cancel_update check_update download_update install_update open_directory "
     "open_url pick_directory restart_with_restore save_dialog_file"},
    {"app",
     "bundle_type identifier name register_listener remove_listener "
     "supports_multiple_windows shell_version version"},
    {"event", "emit emit_to listen unlisten"},
    {"image", "from_bytes from_path new rgba size"},
    {"menu",
     "append create_default get insert is_checked is_enabled items new popup prepend "
     "remove remove_at set_accelerator set_as_app_menu set_as_help_menu_for_nsapp "
     "set_as_window_menu set_as_windows_menu_for_nsapp set_checked set_enabled set_icon "
     "set_text text"},
    {"path", "basename dirname extname is_absolute join normalize resolve resolve_directory"},
    {"resources", "close"},
    {"tray",
     "get_by_id new remove_by_id set_icon set_icon_as_template set_icon_with_as_template "
     "set_menu set_show_menu_on_left_click set_temp_dir_path set_title set_tooltip "
     "set_visible"},
    {"webview", "get_all_webviews internal_toggle_devtools webview_position webview_size"},
    {"window",
     "activity_name available_monitors current_monitor cursor_position "
     "get_all_windows inner_position inner_size internal_toggle_maximize "
     "is_always_on_top is_closable is_decorated is_enabled is_focused is_fullscreen "
     "is_maximizable is_maximized is_minimizable is_minimized is_resizable is_visible "
     "monitor_from_point outer_position outer_size primary_monitor scale_factor "
     "scene_identifier theme title"},
};

TEST(Permissions, GrantTableHasTheHundredAndTwoRows) {
    std::set<std::string> expected;
    for (auto& [group, commands] : kExpectedRows) {
        // The empty group holds the app's own commands, used bare; every other command becomes
        // plugin:group|command, such as plugin:event|listen. This gives 10 app commands plus the
        // default set counts 8+4+5+22+8+1+12+4+28, for 102.
        for (auto& c : words(commands))
            expected.insert(group.empty() ? c : "plugin:" + group + "|" + c);
    }
    std::set<std::string> rows;
    for (auto& [name, grants] : permissions().grants) rows.insert(name);
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(permissions().grants.size(), 102u);
}

TEST(Permissions, RowsAreWhatTheDefaultSetsAllow) {
    const auto& m = permissions().manifests;
    std::set<std::string> derived;
    for (auto& [id, p] : m.at("__app-acl__").permissions) {
        derived.insert(p.allowed_commands.begin(), p.allowed_commands.end());
    }
    for (auto& ref : m.at("core").default_set->permissions) {
        // A reference such as core:path:default loses its last ':' part to give the manifest key
        // core:path. substr(5) then drops "core:" to leave path for the row name plugin:path|....
        std::string key = ref.substr(0, ref.rfind(':'));
        const auto& group = m.at(key);
        for (auto& id : group.default_set->permissions) {
            for (auto& c : group.permissions.at(id).allowed_commands) {
                derived.insert("plugin:" + key.substr(5) + "|" + c);
            }
        }
    }
    std::set<std::string> rows;
    for (auto& [name, grants] : permissions().grants) rows.insert(name);
    // Equality means no row beyond what the app's permissions and the group defaults allow, and
    // none of those rows missing.
    EXPECT_EQ(rows, derived);
}

TEST(Permissions, EveryRowHasLocalThenRemoteForMain) {
    for (auto& [name, grants] : permissions().grants) {
        SCOPED_TRACE(name);
        // Two grants per row with the local one first. The remote grant's pattern is compiled and
        // must accept a loopback URL on port 1.
        ASSERT_EQ(grants.size(), 2u);
        EXPECT_EQ(grants[0].origin.kind, GrantOrigin::Kind::Local);
        EXPECT_FALSE(grants[0].origin.pattern);
        EXPECT_EQ(grants[1].origin.kind, GrantOrigin::Kind::Remote);
        EXPECT_EQ(grants[1].origin.pattern_text, "http://127.0.0.1:*");
        ASSERT_TRUE(grants[1].origin.pattern);
        EXPECT_TRUE(grants[1].origin.pattern->matches("http://127.0.0.1:1/"));
        for (auto& g : grants) {
            EXPECT_EQ(g.window_patterns, std::vector<std::string>{"main"});
            EXPECT_TRUE(g.webview_patterns.empty());
            EXPECT_FALSE(g.scope);
        }
    }
}

TEST(Permissions, NothingDeniedNoScopesAppAclFlagSet) {
    // The tables hold no denials, command scopes or global scopes, and they mark that an app ACL
    // is present.
    EXPECT_TRUE(permissions().denied.empty());
    EXPECT_TRUE(permissions().command_scopes.empty());
    EXPECT_TRUE(permissions().global_scopes.empty());
    EXPECT_TRUE(permissions().has_app_acl);
}

}  // namespace
}  // namespace velquin::config
