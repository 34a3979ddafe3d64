/*
 * Builds the compiled-in AppContext the shell starts from. It fills in identity and package
 * metadata from the version constants, a single main window, the page folder and icon list,
 * default security settings, a copy of the built-in pages, the default window icon and the
 * permissions. package_version throws std::logic_error if kVersion does not parse, so a bad
 * constant stops build_app_context itself.
 */
#include "config/app_context.h"

#include <stdexcept>

#include "config/default_window_icon.h"
#include "config/semver.h"

namespace velquin::config {
namespace {

WindowDefinition main_window() {
    WindowDefinition w;
    w.label = "main";
    w.url = "index.html";
    w.title = kProductName;
    // The 1500 x 940 starting size is above the 1080 x 680 minimum, so the user can shrink the
    // window by 420 x 260.
    w.width = 1500;
    w.height = 940;
    w.min_width = 1080;
    w.min_height = 680;
    w.center = true;
    // Everything below keeps the shell's default; spelled out so that a change of a default
    // cannot change this window.
    w.create = true;
    w.visible = true;
    w.focus = true;
    w.focusable = true;
    w.resizable = true;
    w.maximizable = true;
    w.minimizable = true;
    w.closable = true;
    w.decorations = true;
    w.shadow = true;
    w.maximized = false;
    w.fullscreen = false;
    w.transparent = false;
    w.always_on_top = false;
    w.always_on_bottom = false;
    w.skip_taskbar = false;
    w.content_protected = false;
    w.drag_drop_enabled = true;
    w.incognito = false;
    w.javascript_disabled = false;
    w.zoom_hotkeys_enabled = false;
    w.browser_extensions_enabled = false;
    w.general_autofill_enabled = true;
    w.use_https_scheme = false;
    return w;
}

SemVer package_version() {
    auto parsed = parse_semver(kVersion);
    if (!parsed) throw std::logic_error("the compiled-in version is not a semantic version");
    return *parsed;
}

}  // namespace

AppContext build_app_context(const BuiltInPages& pages) {
    AppContext context;
    context.identity = {kProductName, kVersion, kIdentifier};
    context.windows.push_back(main_window());
    context.build.page_folder = "../ui";
    context.build.icons = {"icons/icon.ico"};
    context.security = SecuritySettings{};
    // The pages are copied into a new heap object that the context owns.
    context.pages = std::make_unique<BuiltInPages>(pages);
    // Width and height are both kDefaultWindowIconSize, so DEFAULT_WINDOW_ICON must hold size *
    // size * 4 RGBA bytes.
    context.default_window_icon = {kDefaultWindowIconSize, kDefaultWindowIconSize,
                                   DEFAULT_WINDOW_ICON};
    // The values follow PackageInfo's field order: name, version, authors, description,
    // package_name.
    context.package = {kProductName, package_version(), "orlap",
                       "Velquin · 自建题库刷题应用（桌面壳：托管本地 Spring Boot 后端）",
                       "orlap-desktop"};
    context.permissions = build_permissions();
    return context;
}

}  // namespace velquin::config
