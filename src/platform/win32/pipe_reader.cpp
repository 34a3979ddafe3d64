#include <windows.h>

#include <algorithm>

#include "platform/fs.h"
#include "platform/process.h"
#include "platform/win32/handle.h"

namespace velquin::platform {
namespace {

using Chunk = PipeReader::Chunk;
using Clock = std::chrono::steady_clock;

Chunk failed(DWORD code) {
    // The writer's end closed: the ordinary end of the stream.
    if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF || code == ERROR_PIPE_NOT_CONNECTED)
        return Chunk{Chunk::Kind::End, 0, {}};
    return Chunk{Chunk::Kind::Failed, 0, system_error_text(static_cast<int>(code))};
}

// Waits for the pending read; false when the deadline passed first.
bool wait_for(HANDLE event, std::optional<Clock::time_point> deadline) {
    for (;;) {
        DWORD ms = INFINITE;
        if (deadline) {
            const auto now = Clock::now();
            // Equal to the deadline has not passed it yet.
            if (now > *deadline) return false;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count();
            ms = static_cast<DWORD>(std::min<long long>(left + 1, 0x7FFFFFFF));
        }
        const DWORD r = WaitForSingleObject(event, ms);
        if (r == WAIT_OBJECT_0) return true;
        if (r != WAIT_TIMEOUT) return true;  // GetOverlappedResult then reports the failure
    }
}

}  // namespace

PipeReader& PipeReader::operator=(PipeReader&& other) noexcept {
    if (this != &other) {
        close();
        native_ = std::exchange(other.native_, -1);
    }
    return *this;
}

void PipeReader::close() noexcept {
    const std::intptr_t h = std::exchange(native_, -1);
    if (h != -1) CloseHandle(reinterpret_cast<HANDLE>(h));
}

Chunk PipeReader::read(std::span<char> buffer, std::optional<Clock::time_point> deadline) {
    if (native_ == -1) return failed(ERROR_INVALID_HANDLE);
    const HANDLE pipe = reinterpret_cast<HANDLE>(native_);
    if (deadline && Clock::now() > *deadline) return Chunk{Chunk::Kind::TimedOut, 0, {}};
    win32::Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) return failed(GetLastError());
    const DWORD size = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
    for (;;) {
        OVERLAPPED ov{};
        ov.hEvent = event.get();
        DWORD got = 0;
        if (!ReadFile(pipe, buffer.data(), size, nullptr, &ov)) {
            const DWORD code = GetLastError();
            if (code != ERROR_IO_PENDING) return failed(code);
            if (!wait_for(event.get(), deadline)) {
                CancelIoEx(pipe, &ov);
                // Bytes that arrived before the cancel took effect are still delivered.
                if (GetOverlappedResult(pipe, &ov, &got, TRUE))
                    return got > 0 ? Chunk{Chunk::Kind::Data, got, {}}
                                   : Chunk{Chunk::Kind::TimedOut, 0, {}};
                const DWORD after = GetLastError();
                if (after == ERROR_OPERATION_ABORTED) return Chunk{Chunk::Kind::TimedOut, 0, {}};
                return failed(after);
            }
        }
        if (!GetOverlappedResult(pipe, &ov, &got, TRUE)) return failed(GetLastError());
        // A writer's empty write completes a read with nothing: not the end of the stream.
        if (got > 0) return Chunk{Chunk::Kind::Data, got, {}};
        ResetEvent(event.get());
    }
}

}  // namespace velquin::platform
