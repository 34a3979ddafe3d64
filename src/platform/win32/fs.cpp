/*
 * Windows file helpers. Metadata comes from a handle opened with no access rights, and writes go
 * through CreateFileW and WriteFile in chunks. System error codes become UTF-8 text through
 * FormatMessageW, and paths cross to and from UTF-8 through the wide-string helpers.
 */
#include "platform/fs.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/handle.h"
#include "platform/win32/wide.h"

namespace velquin::platform {
namespace {

using win32::Handle;

// Opened for its metadata only; reparse points (links) are followed.
Handle open_for_metadata(const std::filesystem::path& path) {
    // Access 0 with full sharing reads the metadata even of a file another process has open, and
    // backup semantics lets a directory be opened too.
    return Handle(CreateFileW(path.c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

std::optional<BY_HANDLE_FILE_INFORMATION> metadata(const std::filesystem::path& path) {
    Handle h = open_for_metadata(path);
    BY_HANDLE_FILE_INFORMATION info{};
    // Any open or query failure, including a missing path, gives nothing.
    if (!h || !GetFileInformationByHandle(h.get(), &info)) return std::nullopt;
    return info;
}

Error last_error() {
    return make_error(system_error_text(static_cast<int>(GetLastError())));
}

}  // namespace

std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(win32::to_wide(text));
}

std::string path_to_utf8_lossy(const std::filesystem::path& path) {
    return win32::from_wide_lossy(path.native());
}

std::string system_error_text(int code) {
    wchar_t* buffer = nullptr;
    // The system allocates the buffer, which is freed with LocalFree below; language 0 lets the
    // system pick the language.
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n ? std::wstring(buffer, n) : std::wstring();
    if (buffer) LocalFree(buffer);
    // The trailing line break and blanks of the system text are trimmed.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    // A code with no system text gives a number instead; 1234567, for example, gives "error
    // 1234567".
    if (text.empty()) return "error " + std::to_string(static_cast<unsigned long>(code));
    return win32::from_wide_lossy(text);
}

bool entry_exists(const std::filesystem::path& path) {
    return metadata(path).has_value();
}

bool is_directory(const std::filesystem::path& path) {
    const auto info = metadata(path);
    return info && (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::optional<std::uint64_t> file_length(const std::filesystem::path& path) {
    const auto info = metadata(path);
    if (!info) return std::nullopt;
    // The size is joined from its two 32-bit halves.
    return (static_cast<std::uint64_t>(info->nFileSizeHigh) << 32) | info->nFileSizeLow;
}

std::optional<FileStamp> own_file_stamp(const std::filesystem::path& path) {
    const auto info = metadata(path);
    // A directory gives no stamp; only a file has one.
    if (!info || (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::nullopt;
    const auto time = (static_cast<std::uint64_t>(info->ftLastWriteTime.dwHighDateTime) << 32) |
                      info->ftLastWriteTime.dwLowDateTime;
    // The write time stays in 100 ns units since 1601 and is not converted to Unix time.
    return FileStamp{(static_cast<std::uint64_t>(info->nFileSizeHigh) << 32) | info->nFileSizeLow,
                     static_cast<std::int64_t>(time)};
}

// The temporary folder is the user's own: replacing the file in place is enough.
Result<void> write_new_private_file(const std::filesystem::path& path, std::string_view bytes) {
    return write_whole_file(path, bytes);
}

Result<void> write_whole_file(const std::filesystem::path& path, std::string_view bytes) {
    // CREATE_ALWAYS truncates an existing file, and while the file is open other processes may
    // only read it.
    Handle h(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) return last_error();
    while (!bytes.empty()) {
        // Chunks are at most 2^30 bytes, so each length fits the DWORD that WriteFile takes.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(h.get(), bytes.data(), chunk, &written, nullptr)) return last_error();
        // Only the bytes reported as written are dropped, so a short write continues with the
        // rest.
        bytes.remove_prefix(written);
    }
    // The handle is released and closed here so that a close failure is reported; the destructor
    // would ignore it.
    if (!CloseHandle(h.release())) return last_error();
    return {};
}

void remove_file(const std::filesystem::path& path) noexcept {
    // A failure, including a missing file, is ignored.
    DeleteFileW(path.c_str());
}

}  // namespace velquin::platform
