/*
 * Defines the value records that make up the application context: identity, the window list, build
 * paths, security flags, the built-in pages, the default icon, package metadata and permissions.
 * build_app_context fills one AppContext, and the member initialisers here serve as the defaults
 * for any field it does not set.
 */
#pragma once
// The compiled-in application context handed to the web-view shell's builder.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/built_in_pages.h"
#include "config/permissions.h"

namespace velquin::config {

inline constexpr const char* kProductName = "Velquin";
// package_version parses this at start-up, so it must stay a valid semantic version.
inline constexpr const char* kVersion = "0.1.20";
inline constexpr const char* kIdentifier = "cn.marvo.desktop";

struct AppIdentity {
    std::string product_name;
    std::string version;
    std::string identifier;
};

// The three numeric parts are 64-bit; the pre-release and build-metadata texts are kept apart from
// them.
struct SemVer {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::string pre_release;
    std::string build_metadata;
};

struct PackageInfo {
    std::string name;
    SemVer version;
    std::string authors;
    std::string description;
    std::string package_name;
};

// Options of a window the shell creates at loop start. Unset optionals keep the shell default.
struct WindowDefinition {
    std::string label;
    std::string url;
    std::string title;
    double width = 800, height = 600;
    std::optional<double> min_width, min_height, max_width, max_height;
    std::optional<double> x, y;
    bool center = false;
    bool create = true;
    bool visible = true;
    bool focus = true;
    bool focusable = true;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool decorations = true;
    bool shadow = true;
    bool maximized = false;
    bool fullscreen = false;
    bool transparent = false;
    bool always_on_top = false;
    bool always_on_bottom = false;
    bool skip_taskbar = false;
    bool content_protected = false;
    bool drag_drop_enabled = true;
    bool incognito = false;
    bool javascript_disabled = false;
    bool zoom_hotkeys_enabled = false;
    bool browser_extensions_enabled = false;
    bool general_autofill_enabled = true;
    bool use_https_scheme = false;
    // main_window leaves all of these unset, along with the maximum size and position.
    std::optional<std::string> user_agent, proxy_url, additional_browser_args, data_directory;
    std::optional<std::string> theme, background_color, parent;
    // optional<bool> lets an unset value differ from an explicit false.
    std::optional<bool> devtools;
};

struct BuildSettings {
    std::string page_folder;
    std::vector<std::string> icons;
};

struct SecuritySettings {
    std::optional<std::string> content_security_policy;  // none configured
    // Both flags are off by default, and build_app_context keeps them off by assigning a
    // default-constructed SecuritySettings.
    bool isolation = false;
    bool global_command_object = false;
};

struct Icon {
    // rgba's length must equal width * height * 4; for example, a 32 x 32 icon needs 4096 bytes.
    std::uint32_t width = 0, height = 0;
    std::span<const std::uint8_t> rgba;  // width * height * 4 bytes, not premultiplied
};

struct AppContext {
    AppIdentity identity;
    std::vector<WindowDefinition> windows;
    BuildSettings build;
    SecuritySettings security;
    // The unique_ptr makes AppContext movable but not copyable.
    std::unique_ptr<BuiltInPages> pages;
    Icon default_window_icon;
    PackageInfo package;
    Permissions permissions;
};

// Fills the context once at start-up; the pages object is copied in.
AppContext build_app_context(const BuiltInPages& pages);

}  // namespace velquin::config
