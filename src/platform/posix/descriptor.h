/*
 * Move-only owner of a POSIX file descriptor; -1 marks an empty owner, and a move leaves its
 * source empty.
 */
#pragma once
#include <unistd.h>

#include <utility>

namespace velquin::platform::posix {

// Owns one file descriptor; closed on destruction.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    // Closes any descriptor already held before taking the other's; a self-move changes nothing.
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // The caller then owns the descriptor, and this object will not close it.
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_ = -1;
};

}  // namespace velquin::platform::posix
