// Reading an image file whole for the image group.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/fs.h"
#include "shell/image_codec.h"
#include "shell/path_rules.h"
#include "shell/win32/text16.h"

namespace velquin::shell {
namespace {

Error read_error(DWORD code) {
    return make_error("the image file cannot be read: " +
                      platform::system_error_text(static_cast<int>(code)));
}

Error not_a_file(const std::string& path) {
    return make_error("\"" + path + "\" is not a file");
}

// Appends the file in 64 KiB chunks until ReadFile returns 0 bytes. The limit is checked before
// each append, so `data` never grows past kMaxImageBytes.
Result<void> read_all(HANDLE file, std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> chunk(64 * 1024);
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &n, nullptr)) {
            return read_error(GetLastError());
        }
        if (n == 0) return {};
        if (data.size() + n > kMaxImageBytes) {
            return make_error("the image file is larger than 64 MiB");
        }
        data.insert(data.end(), chunk.begin(), chunk.begin() + n);
    }
}

}  // namespace

Result<std::vector<std::uint8_t>> read_image_file(const std::string& path) {
    // Win32 reads the wide path only up to its first NUL, so a path holding one is refused rather
    // than cut short.
    if (path.find('\0') != std::string::npos) {
        return make_error("the path holds a NUL character");
    }
    // Only absolute paths are accepted, so the file read does not depend on the current directory.
    if (!paths::is_absolute(platform::PathStyle::Windows, path)) {
        return make_error("the path \"" + path + "\" is not absolute");
    }
    const std::wstring name = win32::wide(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    // A failed attribute read is not reported here; the open below reports it. A directory gets
    // the not-a-file error instead of a failure to open.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return not_a_file(path);
    }
    // The share flags let other processes go on writing, renaming or deleting the file while it is
    // read.
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return read_error(GetLastError());
    // Only a file on a disk: a pipe or a device could keep a worker waiting for ever.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return not_a_file(path);
    }
    std::vector<std::uint8_t> data;
    auto read = read_all(file, data);
    // The handle is closed before the read's result is checked, so both success and failure
    // release it.
    CloseHandle(file);
    if (!read) return std::move(read).take_error();
    return data;
}

}  // namespace velquin::shell
