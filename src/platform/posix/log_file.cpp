#include "platform/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/fs.h"
#include "platform/posix/private_folder.h"
#include "platform/posix/write_all.h"

namespace velquin::platform {
namespace {

Error last_error() {
    return make_error(system_error_text(errno));
}

// A fixed name in a folder that someone else can write to could be a link or a folder planted
// by them, who would then read or redirect the log: only a real folder of our own that nobody
// else can write into is used, and in it only a regular file of ours with no second name (a
// FIFO is not waited on).
Result<AppendOnlyFile> open_in_checked(const std::filesystem::path& base, std::string_view folder,
                                       std::string_view file) {
    auto dir = posix::open_private_folder(base, folder);
    if (!dir) return std::move(dir).take_error();
    posix::Descriptor opened(
        ::openat(dir->get(), std::string(file).c_str(),
                 O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    const int fd = opened.get();
    if (fd < 0) return last_error();
    struct stat st {};
    if (::fstat(fd, &st) != 0) return last_error();
    const std::string shown = path_to_utf8_lossy(base / std::string(folder) / std::string(file));
    if (!S_ISREG(st.st_mode)) return make_error(shown + ": 不是普通文件");
    if (st.st_uid != ::geteuid()) return make_error(shown + ": 不归当前用户所有");
    if (st.st_nlink != 1) return make_error(shown + ": 另有链接指向此文件");
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return make_error(shown + ": 可被其他用户写入");
    // Writes wait for room again, as those of a log always did.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return AppendOnlyFile(opened.release());
}

}  // namespace

AppendOnlyFile& AppendOnlyFile::operator=(AppendOnlyFile&& other) noexcept {
    if (this != &other) {
        if (native_ != -1) ::close(static_cast<int>(native_));
        native_ = std::exchange(other.native_, -1);
    }
    return *this;
}

AppendOnlyFile::~AppendOnlyFile() {
    if (native_ != -1) ::close(static_cast<int>(native_));
}

Result<void> AppendOnlyFile::append(std::string_view bytes, std::size_t* written) const {
    const int fd = static_cast<int>(native_);
    // Room for the whole write is taken first, so that a full disk loses the write whole
    // rather than leaving the start of a line without its end.
    struct stat st {};
    if (::fstat(fd, &st) == 0 &&
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, st.st_size, static_cast<off_t>(bytes.size())) != 0 &&
        errno == ENOSPC) {
        if (written) *written = 0;
        return make_error(system_error_text(ENOSPC));
    }
    if (const int code = posix::write_all(fd, bytes, written))
        return make_error(system_error_text(code));
    return {};
}

bool AppendOnlyFile::unlinked() const {
    struct stat st {};
    return ::fstat(static_cast<int>(native_), &st) == 0 && st.st_nlink == 0;
}

Result<AppendOnlyFile> open_append_only(const std::filesystem::path& base, std::string_view folder,
                                        std::string_view file, BaseFolder) {
    // A folder named by the user gets the same checks: it may lie where others can write.
    return open_in_checked(base, folder, file);
}

}  // namespace velquin::platform
