/*
 * Wraps POSIX file calls for the platform layer: converting paths to and from UTF-8 text, turning
 * error numbers into messages, probing entries with stat or lstat, and writing whole files. Both
 * writers open the file with their own flags and then hand the descriptor to write_and_close,
 * which closes it and reports the first failure as text.
 */
#include "platform/fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/text.h"
#include "platform/posix/write_all.h"

namespace velquin::platform {
namespace {

Result<void> write_and_close(int fd, std::string_view bytes) {
    // The descriptor is closed on every path; a write failure is reported with its own code, which
    // the close that follows cannot overwrite.
    if (const int code = posix::write_all(fd, bytes)) {
        ::close(fd);
        return make_error(system_error_text(code));
    }
    // A close interrupted by a signal is not counted as a failure.
    if (::close(fd) != 0 && errno != EINTR) return make_error(system_error_text(errno));
    return {};
}

}  // namespace

std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::string(text));
}

std::string path_to_utf8_lossy(const std::filesystem::path& path) {
    return text::to_valid_utf8_lossy(path.native());
}

std::string system_error_text(int code) {
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer.
    return std::string(::strerror_r(code, buffer, sizeof buffer));
}

bool entry_exists(const std::filesystem::path& path) {
    struct stat st {};
    // stat follows links, so a link whose target is missing counts as absent.
    return ::stat(path.c_str(), &st) == 0;
}

bool is_directory(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::uint64_t> file_length(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

std::optional<FileStamp> own_file_stamp(const std::filesystem::path& path) {
    struct stat st {};
    // lstat: a link is itself, not what it points to.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        st.st_nlink != 1)
        return std::nullopt;
    // The modification time becomes nanoseconds: 2 s and 500 ns give 2'000'000'500.
    return FileStamp{
        static_cast<std::uint64_t>(st.st_size),
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

Result<void> write_new_private_file(const std::filesystem::path& path, std::string_view bytes) {
    ::unlink(path.c_str());
    // After the unlink, O_EXCL and O_NOFOLLOW make open create a fresh file, failing rather than
    // writing through a link or into an entry that reappeared; 0700 is further narrowed by the
    // umask.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd < 0) return make_error(system_error_text(errno));
    return write_and_close(fd, bytes);
}

Result<void> write_whole_file(const std::filesystem::path& path, std::string_view bytes) {
    // An existing file is truncated and keeps its mode; 0666, less the umask, applies only when
    // the file is created.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return make_error(system_error_text(errno));
    return write_and_close(fd, bytes);
}

void remove_file(const std::filesystem::path& path) noexcept {
    ::unlink(path.c_str());
}

}  // namespace velquin::platform
