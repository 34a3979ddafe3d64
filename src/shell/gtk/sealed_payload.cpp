/*
 * Moves bytes through a sealed memfd. The writer fills an anonymous memory file and seals it
 * against writing, resizing and further sealing. The reader checks those seals and the size before
 * mapping the file read-only, and unmaps it on destruction.
 */
#include "shell/gtk/sealed_payload.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace velquin::shell {
namespace {

constexpr int kSeals = F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW;

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes would otherwise loop forever, so it counts as failure.
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

int seal_into_memory_file(std::string_view bytes) {
    int fd = ::memfd_create("velquin-call", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return -1;
    if (!write_all(fd, bytes) || ::fcntl(fd, F_ADD_SEALS, kSeals | F_SEAL_SEAL) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

SealedPayload::SealedPayload(int fd, std::size_t limit) {
    struct stat info {};
    int seals = ::fcntl(fd, F_GET_SEALS);
    // If any check fails, the payload is neither valid nor too large; the descriptor is closed in
    // every case.
    if (seals >= 0 && (seals & kSeals) == kSeals && ::fstat(fd, &info) == 0 && info.st_size >= 0) {
        auto size = static_cast<std::size_t>(info.st_size);
        if (size > limit) {
            too_large_ = true;
        } else if (size == 0) {
            valid_ = true;
        } else if (void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
                   map != MAP_FAILED) {
            map_ = map;
            size_ = size;
            const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
            // The bytes from the end to the page boundary: with 4096-byte pages, a 5000-byte file
            // leaves 3192, and an 8192-byte file leaves 0.
            slack_ = (page - size % page) % page;
            valid_ = true;
        }
    }
    ::close(fd);
}

SealedPayload::~SealedPayload() {
    if (map_) ::munmap(map_, size_);
}

}  // namespace velquin::shell
