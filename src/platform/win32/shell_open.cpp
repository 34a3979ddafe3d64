/*
 * Opens links and folders through the Windows shell. A URL goes to win32::start_first with the
 * launchers built for it, and a folder goes to ShellExecuteW while a COM apartment is held for the
 * call.
 */
#include "platform/shell_open.h"

#include <windows.h>
// The shell headers need windows.h first.
#include <shellapi.h>

#include "platform/win32/com_apartment.h"
#include "platform/win32/link_launch.h"

namespace velquin::platform {

Result<void> launch_url(const std::string& url) {
    return win32::start_first(win32::link_launchers(url));
}

std::optional<OpenFolderError> open_folder(const std::filesystem::path& folder) {
    const win32::ComApartment apartment;
    // When the apartment could not be set up, its result code is reported with the first field
    // true, and the shell is never called.
    if (!apartment.usable())
        return OpenFolderError{true, static_cast<long>(apartment.result()), {}};
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // Values up to 32 are the documented failure codes.
    if (result < 33) return OpenFolderError{false, static_cast<long>(result), {}};
    return std::nullopt;
}

}  // namespace velquin::platform
