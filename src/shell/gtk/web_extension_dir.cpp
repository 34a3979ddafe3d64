/*
 * Finds and checks the folder from which web processes load the page bridge extension.
 * find_web_extension_dir tries two candidate folders in order and takes the first one that holds
 * the module file. check_web_extension_dir then opens that folder through open_checked_folder,
 * checks the module's type, owner and write bits, and lists the folder for any other entry. A
 * candidate that holds the module but fails a check ends the search with that error; the next
 * candidate is not tried.
 */
#include "shell/gtk/web_extension_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/fs.h"
#include "platform/posix/private_folder.h"

namespace velquin::shell {
namespace {

namespace fs = std::filesystem;

Error not_used(const fs::path& module, const std::string& why) {
    return make_error("the page bridge extension " + module.string() + " is not used: " + why);
}

// A regular file owned by the user or by root, and writable by nobody else.
bool trusted_module(int folder_fd) {
    struct stat info {};
    const std::string name(kWebExtensionFile);
    // The stat is taken relative to the already opened folder without following links, so a
    // symlink named like the module fails S_ISREG.
    if (::fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISREG(info.st_mode)) return false;
    if (info.st_uid != ::geteuid() && info.st_uid != 0) return false;
    // Group and other write bits must be clear: mode 0644 passes and 0664 fails.
    return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The engine loads every module in the folder, not only ours: anything else there is refused
// by name.
std::optional<std::string> stranger_in(int folder_fd) {
    // The descriptor is duplicated because closedir closes the one fdopendir took, while the
    // caller keeps and closes `folder_fd`.
    DIR* listing = ::fdopendir(::dup(folder_fd));
    // When listing fails, the error text is returned as the "stranger", so the folder is refused.
    if (listing == nullptr) return std::string("(" + platform::system_error_text(errno) + ")");
    std::optional<std::string> found;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        // The first entry other than ".", ".." and the module is reported, and the scan stops
        // there.
        if (name == "." || name == ".." || name == kWebExtensionFile) continue;
        found = name;
        break;
    }
    ::closedir(listing);
    return found;
}

}  // namespace

Result<void> check_web_extension_dir(const fs::path& dir) {
    fs::path module = dir / kWebExtensionFile;
    // Checked first, so a missing module gets its own message before any folder check.
    if (!g_file_test(module.c_str(), G_FILE_TEST_EXISTS)) {
        return make_error("the page bridge extension " + module.string() + " is missing");
    }
    auto folder =
        platform::posix::open_checked_folder(dir, {.create = false, .root_may_own = true});
    if (!folder) return not_used(module, "its folder " + folder.error());
    if (!trusted_module(folder->get()))
        return not_used(module, "it can be changed by another user");
    if (auto stranger = stranger_in(folder->get())) {
        return not_used(
            module, "its folder also holds " + *stranger + ", which the web processes would load");
    }
    return {};
}

Result<fs::path> find_web_extension_dir(const fs::path& exe_dir) {
    const fs::path candidates[] = {exe_dir / "web-extensions",
                                   exe_dir.parent_path() / "lib" / "velquin" / "web-extensions"};
    for (const fs::path& dir : candidates) {
        if (g_file_test((dir / kWebExtensionFile).c_str(), G_FILE_TEST_EXISTS)) {
            auto checked = check_web_extension_dir(dir);
            // A failing check ends the search here; the later candidate is not tried.
            if (!checked) return std::move(checked).take_error();
            return dir;
        }
    }
    return make_error("the page bridge extension " + std::string(kWebExtensionFile) +
                      " was not found in " + candidates[0].string() + " or " +
                      candidates[1].lexically_normal().string());
}

}  // namespace velquin::shell
