#pragma once
// Where the web processes find the bridge's extension: a folder of its own beside the
// executable, or the install tree's library folder. The engine loads every module in that
// folder, so only a folder and a module that no other user can change are taken.
#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace velquin::shell {

inline constexpr std::string_view kWebExtensionFile = "libvelquin-page-bridge.so";

// "<exe dir>/web-extensions", then "<exe dir>/../lib/velquin/web-extensions".
Result<std::filesystem::path> find_web_extension_dir(const std::filesystem::path& exe_dir);

// The folder holds the extension and nothing else; neither it, the extension nor a folder
// above them can be changed by another user (platform/posix/private_folder.h).
Result<void> check_web_extension_dir(const std::filesystem::path& dir);

}  // namespace velquin::shell
