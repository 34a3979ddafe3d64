/*
 * Owns one kernel handle and closes it in reset and on destruction; moves hand it over and copies
 * are forbidden.
 */
#pragma once
// An owned kernel handle, closed on destruction. Only for files in this folder.
#include <windows.h>

#include <utility>

namespace velquin::platform::win32 {

class Handle {
  public:
    Handle() = default;
    // INVALID_HANDLE_VALUE, which CreateFileW returns on failure, is stored as null, so one test
    // covers both failure values.
    explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) reset(std::exchange(other.h_, nullptr));
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }

    HANDLE get() const { return h_; }
    // After release, the caller owns the handle and must close it.
    HANDLE release() { return std::exchange(h_, nullptr); }
    void reset(HANDLE h = nullptr) {
        if (h_) CloseHandle(h_);
        h_ = h;
    }
    explicit operator bool() const { return h_ != nullptr; }

  private:
    HANDLE h_ = nullptr;
};

}  // namespace velquin::platform::win32
