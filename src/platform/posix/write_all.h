#pragma once
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

namespace velquin::platform::posix {

// Writes every byte, going on after signals and short writes; 0, or the errno of the failure.
// `written`, when given, receives how many bytes were written, also after a failure.
inline int write_all(int fd, std::string_view bytes, std::size_t* written = nullptr) noexcept {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    int error = 0;
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    if (written) *written = bytes.size() - left;
    return error;
}

}  // namespace velquin::platform::posix
