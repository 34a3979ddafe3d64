/*
 * Builds the permission manifests and the resolved grant table from compiled-in tables. Each
 * built-in group yields an allow- and a deny- permission per command plus a default set, the
 * application's permissions go into the manifest keyed __app-acl__, and core gets a default set
 * naming each group's default. build_permissions then expands the capability's permission
 * references through these manifests into command rows and gives each distinct row a local and a
 * remote grant for the window pattern "main". A reference that names nothing aborts the program.
 */
#include "config/permissions.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace velquin::config {
namespace {

// A built-in group: its commands in byte order and its default set in stored order, both as
// blank-separated command names; the permissions follow from the commands by rule.
struct GroupTable {
    std::string_view key;
    std::string_view commands;
    std::string_view default_set;
};

// Keys have the form core:<group>; the part after the colon becomes the plugin name in command
// rows, so core:event's listen is granted as "plugin:event|listen".
constexpr GroupTable kGroups[] = {
    {"core:app",
     "app_hide app_show bundle_type default_window_icon fetch_data_store_identifiers identifier "
     "name register_listener remove_data_store remove_listener set_app_theme set_dock_visibility "
     "shell_version supports_multiple_windows version",
     "version name shell_version identifier bundle_type register_listener remove_listener "
     "supports_multiple_windows"},
    {"core:event", "emit emit_to listen unlisten", "listen unlisten emit emit_to"},
    {"core:image", "from_bytes from_path new rgba size", "new from_bytes from_path rgba size"},
    {"core:menu",
     "append create_default get insert is_checked is_enabled items new popup prepend remove "
     "remove_at set_accelerator set_as_app_menu set_as_help_menu_for_nsapp set_as_window_menu "
     "set_as_windows_menu_for_nsapp set_checked set_enabled set_icon set_text text",
     "new append prepend insert remove remove_at items get popup create_default set_as_app_menu "
     "set_as_window_menu text set_text is_enabled set_enabled set_accelerator "
     "set_as_windows_menu_for_nsapp set_as_help_menu_for_nsapp is_checked set_checked set_icon"},
    {"core:path", "basename dirname extname is_absolute join normalize resolve resolve_directory",
     "resolve_directory resolve normalize join dirname extname basename is_absolute"},
    {"core:resources", "close", "close"},
    {"core:tray",
     "get_by_id new remove_by_id set_icon set_icon_as_template set_icon_with_as_template set_menu "
     "set_show_menu_on_left_click set_temp_dir_path set_title set_tooltip set_visible",
     "new get_by_id remove_by_id set_icon set_menu set_tooltip set_title set_visible "
     "set_temp_dir_path set_icon_as_template set_icon_with_as_template "
     "set_show_menu_on_left_click"},
    {"core:webview",
     "clear_all_browsing_data create_webview create_webview_window get_all_webviews "
     "internal_toggle_devtools print reparent set_webview_auto_resize set_webview_background_color "
     "set_webview_focus set_webview_position set_webview_size set_webview_zoom webview_close "
     "webview_hide webview_position webview_show webview_size",
     "get_all_webviews webview_position webview_size internal_toggle_devtools"},
    {"core:window",
     "activity_name available_monitors center close create current_monitor cursor_position "
     "destroy get_all_windows hide inner_position inner_size internal_toggle_maximize "
     "is_always_on_top is_closable is_decorated is_enabled is_focused is_fullscreen "
     "is_maximizable is_maximized is_minimizable is_minimized is_resizable is_visible maximize "
     "minimize monitor_from_point outer_position outer_size primary_monitor "
     "request_user_attention scale_factor scene_identifier set_always_on_bottom "
     "set_always_on_top set_background_color set_badge_count set_badge_label set_closable "
     "set_content_protected set_cursor_grab set_cursor_icon set_cursor_position "
     "set_cursor_visible set_decorations set_effects set_enabled set_focus set_focusable "
     "set_fullscreen set_icon set_ignore_cursor_events set_max_size set_maximizable set_min_size "
     "set_minimizable set_overlay_icon set_position set_progress_bar set_resizable set_shadow "
     "set_simple_fullscreen set_size set_size_constraints set_skip_taskbar set_theme set_title "
     "set_title_bar_style set_visible_on_all_workspaces show start_dragging "
     "start_resize_dragging theme title toggle_maximize unmaximize unminimize",
     "get_all_windows scale_factor inner_position outer_position inner_size outer_size "
     "is_fullscreen is_minimized is_maximized is_focused is_decorated is_resizable "
     "is_maximizable is_minimizable is_closable is_visible is_enabled title current_monitor "
     "primary_monitor monitor_from_point available_monitors cursor_position theme "
     "is_always_on_top activity_name scene_identifier internal_toggle_maximize"},
};

struct AppPermissionTable {
    std::string_view identifier;
    std::string_view commands;
};

// Bare identifiers of the application manifest; one permission may allow several commands, as
// allow-updater does with five.
constexpr AppPermissionTable kAppPermissions[] = {
    {"allow-folder-picker", "pick_directory"},
    {"allow-open-directory", "open_directory"},
    {"allow-open-url", "open_url"},
    {"allow-restore", "restart_with_restore"},
    {"allow-save-dialog-file", "save_dialog_file"},
    {"allow-updater", "app_version cancel_update check_update download_update install_update"},
};

// The entries of core's default set, each naming a group's default set; "core:default" in the
// capability expands through these.
constexpr std::string_view kCoreDefault[] = {
    "core:path:default",      "core:event:default", "core:window:default",
    "core:webview:default",   "core:app:default",   "core:image:default",
    "core:resources:default", "core:menu:default",  "core:tray:default",
};

// The application's one capability, of which only the resolved grant table is kept.
constexpr std::string_view kCapabilityWindow = "main";
// The remote origin every granted command also accepts; it must compile as a URL pattern or
// build_permissions aborts.
constexpr std::string_view kCapabilityRemote = "http://127.0.0.1:*";
// Resolved in this order; the bare entries name application permissions.
constexpr std::string_view kCapabilityPermissions[] = {
    "core:default",  "allow-folder-picker",    "allow-open-directory", "allow-open-url",
    "allow-restore", "allow-save-dialog-file", "allow-updater",
};

// Manifest key of the application's own permissions; row_name leaves their commands without a
// plugin prefix.
constexpr std::string_view kAppManifest = "__app-acl__";

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    while (!text.empty()) {
        std::size_t end = text.find(' ');
        // Runs of blanks and a leading blank yield no empty word; "a  b" gives "a" and "b".
        if (end != 0) out.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return out;
}

// Maps a command to its permission suffix by hyphenating underscores: "emit_to" becomes "emit-to".
std::string permission_suffix(std::string command) {
    for (char& c : command) {
        if (c == '_') c = '-';
    }
    return command;
}

// Only the identifier and the command lists are set; the optional fields stay empty.
CommandPermission permission(std::string identifier, std::vector<std::string> allowed,
                             std::vector<std::string> denied = {}) {
    CommandPermission p;
    p.identifier = std::move(identifier);
    p.allowed_commands = std::move(allowed);
    p.denied_commands = std::move(denied);
    return p;
}

DefaultPermissionSet default_set() {
    DefaultPermissionSet set;
    set.identifier = "default";
    set.description = "";  // empty, not absent
    return set;
}

// Every grant is bound to the capability's window "main", with no web-view patterns and no scope.
CommandGrant grant(GrantOrigin origin) {
    CommandGrant g;
    g.origin = std::move(origin);
    g.window_patterns = {std::string(kCapabilityWindow)};
    return g;
}

PermissionManifest group_manifest(const GroupTable& group) {
    PermissionManifest manifest;
    for (auto& command : words(group.commands)) {
        std::string suffix = permission_suffix(command);
        // Each command gets a pair: allow-X allows just that command, deny-X denies just it. For
        // "app_hide" these are allow-app-hide and deny-app-hide.
        manifest.permissions["allow-" + suffix] = permission("allow-" + suffix, {command});
        manifest.permissions["deny-" + suffix] = permission("deny-" + suffix, {}, {command});
    }
    DefaultPermissionSet set = default_set();
    // The default set lists only allow- identifiers, in the stored default order; no deny- entry
    // is ever put in it.
    for (auto& command : words(group.default_set)) {
        set.permissions.push_back("allow-" + permission_suffix(command));
    }
    manifest.default_set = std::move(set);
    return manifest;
}

// The page name of a command of a manifest: bare for the application, `plugin:` otherwise.
std::string row_name(std::string_view manifest_key, const std::string& command) {
    // Example: key "core:menu" and command "popup" give "plugin:menu|popup"; an application
    // command such as "open_url" stays bare.
    if (manifest_key == kAppManifest) return command;
    std::string_view group = manifest_key.substr(manifest_key.find(':') + 1);
    return "plugin:" + std::string(group) + "|" + command;
}

void resolve_in(const std::map<std::string, PermissionManifest>& manifests, const std::string& key,
                const std::string& name, std::vector<std::string>& rows);

// Adds the commands that a permission reference allows. A bare identifier names an application
// permission; "key:name" names a set or a permission of the manifest `key`.
void resolve(const std::map<std::string, PermissionManifest>& manifests, std::string_view ref,
             std::vector<std::string>& rows) {
    // The last colon splits the reference, so "core:app:default" looks up name "default" in
    // manifest "core:app", and "core:default" looks up "default" in "core".
    std::size_t colon = ref.rfind(':');
    if (colon == std::string_view::npos) {
        resolve_in(manifests, std::string(kAppManifest), std::string(ref), rows);
    } else {
        resolve_in(manifests, std::string(ref.substr(0, colon)), std::string(ref.substr(colon + 1)),
                   rows);
    }
}

// The references are compiled in, so one that names nothing is a build fault.
void resolve_in(const std::map<std::string, PermissionManifest>& manifests, const std::string& key,
                const std::string& name, std::vector<std::string>& rows) {
    auto manifest = manifests.find(key);
    if (manifest == manifests.end()) std::abort();
    const PermissionManifest& m = manifest->second;

    // A set is looked for before a permission: first the default set by its identifier, then the
    // named sets.
    const PermissionSet* set = nullptr;
    if (m.default_set && m.default_set->identifier == name) {
        set = &*m.default_set;
    } else if (auto named = m.sets.find(name); named != m.sets.end()) {
        set = &named->second;
    }
    if (set) {
        // An entry with a colon refers into another manifest; a plain one stays in this one.
        for (auto& entry : set->permissions) {
            // Example: core's default entry "core:path:default" has colons and goes back through
            // resolve, whose default entries such as "allow-join" resolve inside core:path to the
            // row "plugin:path|join".
            if (entry.find(':') != std::string::npos) {
                resolve(manifests, entry, rows);
            } else {
                resolve_in(manifests, key, entry, rows);
            }
        }
        return;
    }
    auto permission = m.permissions.find(name);
    // Reaching here means the name is neither a set nor a permission of this manifest.
    if (permission == m.permissions.end()) std::abort();
    // Only allowed commands become rows; the denied commands of a deny- permission are not added
    // here.
    for (auto& command : permission->second.allowed_commands) {
        rows.push_back(row_name(key, command));
    }
}

}  // namespace

Permissions build_permissions() {
    Permissions p;

    // Application permissions carry their command lists straight from kAppPermissions, split on
    // blanks.
    PermissionManifest app;
    for (auto& entry : kAppPermissions) {
        std::string id(entry.identifier);
        app.permissions[id] = permission(id, words(entry.commands));
    }
    p.manifests[std::string(kAppManifest)] = std::move(app);

    // Core has no permissions of its own, only a default set that refers into the group manifests.
    PermissionManifest core;
    DefaultPermissionSet core_default = default_set();
    for (auto ref : kCoreDefault) core_default.permissions.emplace_back(ref);
    core.default_set = std::move(core_default);
    p.manifests["core"] = std::move(core);

    // The groups go in before any reference is resolved, so every manifest a reference can name
    // already exists.
    for (auto& group : kGroups) p.manifests[std::string(group.key)] = group_manifest(group);
    p.has_app_acl = p.manifests.contains(std::string(kAppManifest));

    std::vector<std::string> rows;
    // Rows collect in resolution order; duplicates among them are skipped below, so each command
    // gets its grants once.
    for (auto ref : kCapabilityPermissions) resolve(p.manifests, ref, rows);

    auto remote = UrlPattern::compile(kCapabilityRemote);
    if (!remote) std::abort();  // a compiled-in constant
    for (auto& row : rows) {
        auto& grants = p.grants[row];
        // A row already granted keeps its first pair of grants.
        if (!grants.empty()) continue;
        GrantOrigin from_remote;
        from_remote.kind = GrantOrigin::Kind::Remote;
        from_remote.pattern = *remote;
        from_remote.pattern_text = std::string(kCapabilityRemote);
        // A default GrantOrigin is the local kind with no pattern; the remote one carries the
        // compiled pattern and its source text.
        grants.push_back(grant(GrantOrigin{}));
        grants.push_back(grant(std::move(from_remote)));
    }
    return p;
}

}  // namespace velquin::config
