#include "platform/win32/pipe.h"

#include <atomic>
#include <string>

#include "platform/fs.h"

namespace velquin::platform::win32 {

Result<OutputPipe> make_output_pipe() {
    static std::atomic<unsigned long> counter{0};
    const std::wstring name = L"\\\\.\\pipe\\velquin-out-" +
                              std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(counter++) + L"-" + std::to_wstring(GetTickCount64());
    // One instance, made by us: nobody can have created it first, and once our own end is
    // connected nobody else can connect.
    Handle read(CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 65536,
        0, nullptr));
    if (!read) return make_error(system_error_text(static_cast<int>(GetLastError())));
    Handle write(CreateFileW(name.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!write) return make_error(system_error_text(static_cast<int>(GetLastError())));
    return OutputPipe{std::move(read), std::move(write)};
}

}  // namespace velquin::platform::win32
