// How this copy was installed, for the app group's bundle_type.
#include "platform/env.h"
#include "platform/fs.h"
#include "shell/gtk/gtk_builtin_host.h"

namespace velquin::shell {

// Only where a package manager or an image runtime put it; a build folder is none of them.
Json gtk_bundle_type(const AppHandle& app) {
    if (platform::env_text("APPIMAGE")) return "appimage";
    auto dir = app.resource_dir();
    if (dir && platform::path_to_utf8_lossy(*dir).starts_with("/usr/")) return "deb";
    return nullptr;
}

}  // namespace velquin::shell
