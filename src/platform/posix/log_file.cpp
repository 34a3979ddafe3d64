#include "platform/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/fs.h"
#include "platform/posix/write_all.h"

namespace velquin::platform {
namespace {

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

Error last_error() {
    return make_error(system_error_text(errno));
}

Result<AppendOnlyFile> open_in_private(const std::filesystem::path& base, std::string_view folder,
                                       std::string_view file) {
    const std::filesystem::path dir = base / std::string(folder);
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    int fd =
        ::open((dir / std::string(file)).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return last_error();
    return AppendOnlyFile(fd);
}

// A fixed name in a directory that every user writes to could be a link or a folder planted by
// someone else, who would then read or redirect the log: only a real folder of our own that
// nobody else can write into is used.
Result<AppendOnlyFile> open_in_shared(const std::filesystem::path& base, std::string_view folder,
                                      std::string_view file) {
    std::error_code ignored;
    std::filesystem::create_directories(base, ignored);
    Descriptor base_fd(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (base_fd.get() < 0) return last_error();
    const std::string folder_name(folder);
    ::mkdirat(base_fd.get(), folder_name.c_str(), 0700);
    Descriptor dir_fd(::openat(base_fd.get(), folder_name.c_str(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir_fd.get() < 0) return last_error();
    struct stat st {};
    if (::fstat(dir_fd.get(), &st) != 0) return last_error();
    if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return make_error(system_error_text(EACCES));
    int fd = ::openat(dir_fd.get(), std::string(file).c_str(),
                      O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return last_error();
    return AppendOnlyFile(fd);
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
    if (const int code = posix::write_all(static_cast<int>(native_), bytes, written))
        return make_error(system_error_text(code));
    return {};
}

Result<AppendOnlyFile> open_append_only(const std::filesystem::path& base, std::string_view folder,
                                        std::string_view file, BaseFolder kind) {
    return kind == BaseFolder::Shared ? open_in_shared(base, folder, file)
                                      : open_in_private(base, folder, file);
}

}  // namespace velquin::platform
