#include "platform/log_file.h"

#include <windows.h>

#include <algorithm>
#include <system_error>

#include "platform/fs.h"
#include "platform/win32/handle.h"

namespace velquin::platform {
namespace {

Error last_error() {
    return make_error(system_error_text(static_cast<int>(GetLastError())));
}

// The temporary folder is the user's own on Windows, but TMP may name a folder that others
// write to: there the log's folder must at least not be a link or junction planted by them.
bool is_reparse_point(const std::filesystem::path& dir) {
    const DWORD attributes = GetFileAttributesW(dir.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

AppendOnlyFile& AppendOnlyFile::operator=(AppendOnlyFile&& other) noexcept {
    if (this != &other) {
        if (native_ != -1) CloseHandle(reinterpret_cast<HANDLE>(native_));
        native_ = std::exchange(other.native_, -1);
    }
    return *this;
}

AppendOnlyFile::~AppendOnlyFile() {
    if (native_ != -1) CloseHandle(reinterpret_cast<HANDLE>(native_));
}

Result<void> AppendOnlyFile::append(std::string_view bytes, std::size_t* written) const {
    const HANDLE file = reinterpret_cast<HANDLE>(native_);
    const std::size_t total = bytes.size();
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD done = 0;
        if (!WriteFile(file, bytes.data(), chunk, &done, nullptr)) {
            auto error = last_error();
            if (written) *written = total - bytes.size() + done;
            return error;
        }
        bytes.remove_prefix(done);
    }
    if (written) *written = total;
    return {};
}

bool AppendOnlyFile::unlinked() const {
    // Asking for the standard information needs no access right beyond the append.
    FILE_STANDARD_INFO info{};
    if (!GetFileInformationByHandleEx(reinterpret_cast<HANDLE>(native_), FileStandardInfo, &info,
                                      sizeof info)) {
        return false;
    }
    return info.DeletePending || info.NumberOfLinks == 0;
}

Result<AppendOnlyFile> open_append_only(const std::filesystem::path& base, std::string_view folder,
                                        std::string_view file, BaseFolder kind) {
    const std::filesystem::path dir = base / path_from_utf8(folder);
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    if (kind == BaseFolder::Checked && is_reparse_point(dir))
        return make_error(system_error_text(ERROR_ACCESS_DENIED));
    // FILE_APPEND_DATA alone: every write lands at the current end, whoever else writes.
    HANDLE h = CreateFileW((dir / path_from_utf8(file)).c_str(), FILE_APPEND_DATA,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return last_error();
    return AppendOnlyFile(reinterpret_cast<std::intptr_t>(h));
}

}  // namespace velquin::platform
