#pragma once
// Permission manifests and the grant table of the application context.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/url_pattern.h"

namespace velquin::config {

// One permission. Structured values (scopes, schemas) are kept as JSON texts; none exist.
struct CommandPermission {
    std::string identifier;
    std::vector<std::string> allowed_commands;
    std::vector<std::string> denied_commands;
    std::optional<std::string> description;
    std::optional<std::vector<std::string>> allowed_scope;
    std::optional<std::vector<std::string>> denied_scope;
    std::optional<std::vector<std::string>> platforms;
    std::optional<std::uint32_t> version;
};
using AppPermission = CommandPermission;

struct PermissionSet {
    std::string identifier;
    std::string description;
    std::vector<std::string> permissions;  // identifiers in the same manifest, in stored order
};
using DefaultPermissionSet = PermissionSet;

struct PermissionManifest {
    std::optional<DefaultPermissionSet> default_set;
    std::map<std::string, CommandPermission> permissions;  // byte order of identifiers
    std::map<std::string, PermissionSet> sets;
    std::optional<std::string> global_scope_schema;
};

struct GrantOrigin {
    enum class Kind { Local, Remote };
    Kind kind = Kind::Local;
    std::optional<UrlPattern> pattern;  // Remote only
    std::string pattern_text;           // Remote only
};

struct CommandGrant {
    GrantOrigin origin;
    std::vector<std::string> window_patterns;
    std::vector<std::string> webview_patterns;
    std::optional<std::uint64_t> scope;
};

// Command name (byte order) to its grants.
using GrantTable = std::map<std::string, std::vector<CommandGrant>>;

struct ResolvedScope {
    std::vector<std::string> allow;  // JSON texts
    std::vector<std::string> deny;
};

struct Permissions {
    std::map<std::string, PermissionManifest> manifests;  // byte order of keys
    GrantTable grants;
    GrantTable denied;
    std::map<std::uint64_t, ResolvedScope> command_scopes;
    std::map<std::string, ResolvedScope> global_scopes;
    bool has_app_acl = false;  // the manifest `__app-acl__` exists
};

// The shell-version command of `core:app`, answering the web-view shell's own version.
inline constexpr const char* kShellVersionCommand = "shell_version";

// The eleven manifests and the resolved grant table of the application's one capability.
Permissions build_permissions();

}  // namespace velquin::config
