#include "shell/gtk/web_extension_dir.h"

#include <glib/gstdio.h>
#include <unistd.h>

#include <string>

namespace velquin::shell {
namespace {

namespace fs = std::filesystem;

// Owned by the user or by root, and writable by nobody else.
bool trusted(const fs::path& path, bool folder) {
    GStatBuf info;
    if (g_lstat(path.c_str(), &info) != 0) return false;
    if (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) return false;
    if (info.st_uid != ::getuid() && info.st_uid != 0) return false;
    if (info.st_mode & S_IWOTH) return false;
    return !(info.st_mode & S_IWGRP) || info.st_gid == ::getgid();
}

}  // namespace

Result<void> check_web_extension_dir(const fs::path& dir) {
    fs::path module = dir / kWebExtensionFile;
    if (!g_file_test(module.c_str(), G_FILE_TEST_EXISTS)) {
        return make_error("the page bridge extension " + module.string() + " is missing");
    }
    if (!trusted(dir, true) || !trusted(module, false)) {
        return make_error("the page bridge extension " + module.string() +
                          " is not used: it or its folder can be changed by another user");
    }
    return {};
}

Result<fs::path> find_web_extension_dir(const fs::path& exe_dir) {
    const fs::path candidates[] = {exe_dir / "web-extensions",
                                   exe_dir.parent_path() / "lib" / "velquin" / "web-extensions"};
    for (const fs::path& dir : candidates) {
        if (g_file_test((dir / kWebExtensionFile).c_str(), G_FILE_TEST_EXISTS)) {
            auto checked = check_web_extension_dir(dir);
            if (!checked) return std::move(checked).take_error();
            return dir;
        }
    }
    return make_error("the page bridge extension " + std::string(kWebExtensionFile) +
                      " was not found in " + candidates[0].string() + " or " +
                      candidates[1].lexically_normal().string());
}

}  // namespace velquin::shell
