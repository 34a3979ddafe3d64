/*
 * Opens a folder by walking its path one component at a time from the root, holding each folder
 * open and opening the next relative to it, so a check made on one folder still holds for the
 * folder the next step is opened from. Every folder passed through must pass check_folder_above
 * before anything is opened in it, and the final one must pass check_folder_itself. Links met
 * along the way are resolved by splicing their target's components into the remaining walk; the
 * last component may not be a link.
 */
#include "platform/posix/private_folder.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <string>
#include <vector>

#include "platform/fs.h"

namespace velquin::platform::posix {
namespace {

namespace fs = std::filesystem;

// Bounds how many links one walk follows, so a loop of links ends in an error.
constexpr int kMaxLinks = 40;

Error folder_error(const fs::path& folder, const std::string& why) {
    return make_error(path_to_utf8_lossy(folder) + ": " + why);
}

// Another user who can write a folder above ours can rename ours away and put their own in
// its place; a sticky folder of root's lets nobody rename what is not theirs.
Result<void> check_folder_above(int folder_fd, const fs::path& shown) {
    struct stat st {};
    if (::fstat(folder_fd, &st) != 0) return folder_error(shown, system_error_text(errno));
    if (st.st_uid != ::geteuid() && st.st_uid != 0) return folder_error(shown, "不归当前用户所有");
    // For example, /tmp owned by root with mode 1777 passes; a root folder with mode 0777 and no
    // sticky bit does not.
    const bool sticky_of_root = (st.st_mode & S_ISVTX) != 0 && st.st_uid == 0;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !sticky_of_root)
        return folder_error(shown, "可被其他用户写入");
    return {};
}

Result<void> check_folder_itself(int folder_fd, const fs::path& shown, FolderRules rules) {
    struct stat st {};
    if (::fstat(folder_fd, &st) != 0) return folder_error(shown, system_error_text(errno));
    if (!S_ISDIR(st.st_mode)) return folder_error(shown, system_error_text(ENOTDIR));
    // Root may own the folder only when the caller allows it; unlike the folders above, a sticky
    // bit does not excuse group or other write access.
    if (st.st_uid != ::geteuid() && !(rules.root_may_own && st.st_uid == 0))
        return folder_error(shown, "不归当前用户所有");
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return folder_error(shown, "可被其他用户写入");
    return {};
}

std::deque<std::string> parts_of(const fs::path& path) {
    std::deque<std::string> parts;
    // relative_path drops the root, and empty and . parts are skipped: /a/./b/ gives a and b. ..
    // is kept for the walk to handle.
    for (const auto& part : path.relative_path()) {
        if (!part.empty() && part != ".") parts.push_back(part.string());
    }
    return parts;
}

std::optional<std::string> link_target(int folder_fd, const std::string& name) {
    std::vector<char> buffer(PATH_MAX);
    const ssize_t size = ::readlinkat(folder_fd, name.c_str(), buffer.data(), buffer.size());
    // An error, an empty target, or one that fills the buffer and may be truncated gives nothing.
    if (size <= 0 || static_cast<std::size_t>(size) >= buffer.size()) return std::nullopt;
    return std::string(buffer.data(), static_cast<std::size_t>(size));
}

struct Step {
    Descriptor fd;
    fs::path shown;
};

}  // namespace

Result<void> check_private_folder(int folder_fd, const fs::path& shown) {
    return check_folder_itself(folder_fd, shown, FolderRules{});
}

Result<Descriptor> open_checked_folder(const fs::path& folder, FolderRules rules) {
    fs::path wanted = folder;
    // A relative path is resolved once against the current folder, so the walk always starts from
    // /.
    if (!wanted.is_absolute()) {
        std::error_code failed;
        const fs::path here = fs::current_path(failed);
        if (failed) return folder_error(folder, system_error_text(failed.value()));
        wanted = here / folder;
    }
    // Each step is opened from the one below it, never by path again, so a rename after its
    // check changes nothing; `..` goes back to the step held before.
    std::vector<Step> held;
    held.push_back({Descriptor(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC)), "/"});
    if (held.back().fd.get() < 0) return folder_error("/", system_error_text(errno));
    std::deque<std::string> rest = parts_of(wanted);
    int links = 0;
    while (!rest.empty()) {
        const std::string name = rest.front();
        rest.pop_front();
        if (name == "..") {
            // .. at the root stays at the root.
            if (held.size() > 1) held.pop_back();
            continue;
        }
        Step& below = held.back();
        if (auto checked = check_folder_above(below.fd.get(), below.shown); !checked)
            return std::move(checked).take_error();
        // The last component is named in errors by the path the caller gave; earlier ones by the
        // path walked so far.
        const fs::path shown = rest.empty() ? folder : below.shown / name;
        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        Descriptor next(::openat(below.fd.get(), name.c_str(), flags));
        // A folder that could not be made reports why, not that it is missing.
        int made_error = 0;
        if (next.get() < 0 && errno == ENOENT && rules.create) {
            // EEXIST is accepted because another process may create the folder between the failed
            // open and mkdirat; the open is simply tried again.
            if (::mkdirat(below.fd.get(), name.c_str(), 0700) != 0 && errno != EEXIST)
                made_error = errno;
            next = Descriptor(::openat(below.fd.get(), name.c_str(), flags));
        }
        if (next.get() >= 0) {
            held.push_back({std::move(next), shown});
            continue;
        }
        // When the second open still finds nothing and mkdirat had failed, that failure is
        // reported, for example EACCES instead of ENOENT.
        const int code = errno == ENOENT && made_error != 0 ? made_error : errno;
        struct stat st {};
        const bool link = ::fstatat(below.fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISLNK(st.st_mode);
        if (!link) return folder_error(shown, system_error_text(code));
        // Our folder itself is never a link; one above it, in a folder that passed, is taken.
        auto target = link_target(below.fd.get(), name);
        if (rest.empty() || !target || ++links > kMaxLinks)
            return folder_error(shown, "是链接，不是文件夹");
        std::deque<std::string> via = parts_of(*target);
        // The target's parts go in front of what remains: for /home/u/x/y where x links to
        // /data/x, rest becomes data, x, y and the walk restarts from /; a relative target
        // continues from the folder that held the link.
        rest.insert(rest.begin(), via.begin(), via.end());
        if (fs::path(*target).is_absolute()) held.resize(1);
    }
    Step& last = held.back();
    // A walk that ends on / itself, as for / or /a/.., is refused.
    if (held.size() == 1) return folder_error(folder, "不是可用的文件夹");
    if (auto checked = check_folder_itself(last.fd.get(), folder, rules); !checked)
        return std::move(checked).take_error();
    return std::move(last.fd);
}

Result<Descriptor> open_private_folder(const fs::path& base, std::string_view name) {
    // Uses the default rules: missing folders are created and root may not own the last one.
    return open_checked_folder(base / std::string(name));
}

std::optional<fs::path> xdg_folder(const char* variable, std::string_view home_relative) {
    const char* value = ::getenv(variable);
    // An empty or relative value does not start with /, so it falls through to HOME; neither value
    // is checked for UTF-8.
    if (value != nullptr && value[0] == '/') return fs::path(value);
    const char* home = ::getenv("HOME");
    if (home != nullptr && home[0] == '/') return fs::path(home) / std::string(home_relative);
    return std::nullopt;
}

}  // namespace velquin::platform::posix
