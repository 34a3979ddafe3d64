#include "platform/posix/private_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/fs.h"

namespace velquin::platform::posix {
namespace {

Error folder_error(const std::filesystem::path& folder, const std::string& why) {
    return make_error(path_to_utf8_lossy(folder) + ": " + why);
}

// Makes the folder and every missing folder above it, each with mode 0700. The first error
// number of a folder that could not be made (0: none), for whoever opens it next to report:
// the open alone would only say that the folder does not exist.
int make_folders_0700(const std::filesystem::path& folder) {
    struct stat st {};
    if (folder.empty() || ::stat(folder.c_str(), &st) == 0) return 0;
    const auto parent = folder.parent_path();
    const int above = parent != folder ? make_folders_0700(parent) : 0;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return above ? above : errno;
    return above;
}

// Why `folder` cannot be opened: the reason it could not be made, when that is why it is missing.
int open_error(int open_code, int make_code) {
    return open_code == ENOENT && make_code != 0 ? make_code : open_code;
}

}  // namespace

Result<void> check_private_folder(int folder_fd, const std::filesystem::path& shown) {
    struct stat st {};
    if (::fstat(folder_fd, &st) != 0) return folder_error(shown, system_error_text(errno));
    if (!S_ISDIR(st.st_mode)) return folder_error(shown, system_error_text(ENOTDIR));
    if (st.st_uid != ::geteuid()) return folder_error(shown, "不归当前用户所有");
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return folder_error(shown, "可被其他用户写入");
    return {};
}

Result<Descriptor> open_private_folder(const std::filesystem::path& base, std::string_view name) {
    const std::filesystem::path folder = base / std::string(name);
    const int base_made = make_folders_0700(base);
    Descriptor base_fd(
        ::open(base.empty() ? "." : base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (base_fd.get() < 0)
        return folder_error(base, system_error_text(open_error(errno, base_made)));
    const std::string folder_name(name);
    const int made =
        ::mkdirat(base_fd.get(), folder_name.c_str(), 0700) != 0 && errno != EEXIST ? errno : 0;
    Descriptor folder_fd(::openat(base_fd.get(), folder_name.c_str(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder_fd.get() < 0) {
        const int code = open_error(errno, made);
        struct stat st {};
        const bool link =
            ::fstatat(base_fd.get(), folder_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(st.st_mode);
        return folder_error(folder, link ? "是链接，不是文件夹" : system_error_text(code));
    }
    if (auto checked = check_private_folder(folder_fd.get(), folder); !checked)
        return std::move(checked).take_error();
    return folder_fd;
}

std::optional<std::filesystem::path> xdg_folder(const char* variable,
                                                std::string_view home_relative) {
    const char* value = ::getenv(variable);
    if (value != nullptr && value[0] == '/') return std::filesystem::path(value);
    const char* home = ::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::filesystem::path(home) / std::string(home_relative);
    return std::nullopt;
}

}  // namespace velquin::platform::posix
