/*
 * Reads environment variables, the temporary and current folders and the executable's path through
 * Win32 calls that fill a caller's buffer, retrying with a larger buffer when the text does not
 * fit. Variable values are checked as UTF-16 before conversion, so an unpaired surrogate is
 * reported as NotUnicode rather than altered.
 */
#include "platform/env.h"

#include <windows.h>

#include <vector>

#include "platform/fs.h"
#include "platform/win32/wide.h"

namespace velquin::platform {
namespace {

// Calls a "fill this buffer, or tell me the size you need" function until the text fits.
template <class Fill>
std::optional<std::wstring> grow_and_fill(Fill fill) {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
        // fill returns 0 on failure, the length without terminator when the text fit, or the size
        // needed with terminator when it did not.
        const DWORD n = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return std::nullopt;
        if (n < buffer.size()) return std::wstring(buffer.data(), n);
        // For example, a 300-character folder returns 301 against 261 slots; the buffer grows to
        // 302 and the next call fits.
        buffer.resize(n + 1);
    }
}

}  // namespace

EnvValue read_env(std::string_view name) {
    const std::wstring wide_name = win32::to_wide(name);
    std::vector<wchar_t> buffer(256);
    for (;;) {
        // The last error is cleared first because an empty variable also returns 0, and a stale
        // not-found code would otherwise mark it missing.
        SetLastError(ERROR_SUCCESS);
        const DWORD n = GetEnvironmentVariableW(wide_name.c_str(), buffer.data(),
                                                static_cast<DWORD>(buffer.size()));
        // A set but empty variable also gives 0; only the last error tells them apart.
        if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return {};
        // An empty variable arrives here with n at 0 and gives Set with an empty value.
        if (n < buffer.size()) {
            const std::wstring_view value(buffer.data(), n);
            if (!win32::is_valid_utf16(value)) return {EnvState::NotUnicode, {}};
            return {EnvState::Set, win32::from_wide_lossy(value)};
        }
        // A buffer that was too small gets back the needed size including the terminator, so one
        // resize suffices unless the variable changes in between.
        buffer.resize(n);
    }
}

std::optional<std::string> env_text(std::string_view name) {
    EnvValue v = read_env(name);
    if (v.state != EnvState::Set) return std::nullopt;
    return std::move(v.value);
}

std::filesystem::path temp_dir() {
    auto text = grow_and_fill([](wchar_t* b, DWORD size) { return GetTempPathW(size, b); });
    // A fixed path is used when the call fails.
    return text ? std::filesystem::path(*text) : std::filesystem::path(L"C:\\Windows\\Temp\\");
}

std::optional<std::filesystem::path> current_dir() {
    auto text = grow_and_fill([](wchar_t* b, DWORD size) { return GetCurrentDirectoryW(size, b); });
    if (!text) return std::nullopt;
    return std::filesystem::path(*text);
}

Result<std::filesystem::path> executable_path() {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD n =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        // When the buffer fills, the call returns the buffer's size rather than 0, which the next
        // test catches.
        if (n == 0) return make_error(system_error_text(static_cast<int>(GetLastError())));
        // A full buffer means the name was cut short.
        if (n < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), n));
        // The buffer is doubled, because this call does not report the size it needs.
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace velquin::platform
