/*
 * Builds the two link launchers from the system and Windows folders, then starts the first one
 * that spawns and leaves it running without a wait.
 */
#include "platform/win32/link_launch.h"

#include <windows.h>

namespace velquin::platform::win32 {
namespace {

std::filesystem::path system_folder() {
    wchar_t buffer[MAX_PATH + 1];
    const UINT n = GetSystemDirectoryW(buffer, MAX_PATH + 1);
    // An n above MAX_PATH is the size a larger buffer would need; that case and a failure both
    // fall back to the usual path.
    return n > 0 && n <= MAX_PATH ? std::filesystem::path(std::wstring(buffer, n))
                                  : std::filesystem::path(L"C:\\Windows\\System32");
}

std::filesystem::path windows_folder() {
    wchar_t buffer[MAX_PATH + 1];
    const UINT n = GetSystemWindowsDirectoryW(buffer, MAX_PATH + 1);
    return n > 0 && n <= MAX_PATH ? std::filesystem::path(std::wstring(buffer, n))
                                  : std::filesystem::path(L"C:\\Windows");
}

SpawnRequest launcher(std::filesystem::path program, std::vector<std::string> args) {
    SpawnRequest request;
    request.program = std::move(program);
    request.args = std::move(args);
    request.no_window = false;
    return request;
}

}  // namespace

std::vector<SpawnRequest> link_launchers(const std::string& url) {
    return {launcher(system_folder() / L"rundll32.exe", {"url.dll,FileProtocolHandler", url}),
            launcher(windows_folder() / L"explorer.exe", {url})};
}

Result<void> start_first(const std::vector<SpawnRequest>& launchers) {
    // The result starts as an error, so an empty list reports a failure with empty text.
    Result<void> last = make_error("");
    for (const auto& request : launchers) {
        auto child = spawn(request);
        // The Child goes out of scope here, closing its handles while the launcher runs on.
        if (child) return {};  // released here: not waited for
        last = std::move(child).take_error();
    }
    return last;
}

}  // namespace velquin::platform::win32
