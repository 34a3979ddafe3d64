#pragma once
// Where desktop.log lives: under APPDATA when usable, else under the platform's own base.
#include <filesystem>

#include "platform/env.h"
#include "platform/log_file.h"

namespace velquin::log {

inline constexpr const char* kLogFolderName = "cn.marvo.desktop";
inline constexpr const char* kLogFileName = "desktop.log";

struct LogLocation {
    std::filesystem::path base;  // the folder that holds kLogFolderName
    platform::BaseFolder kind = platform::BaseFolder::AsGiven;
};

// An APPDATA that is set and valid Unicode is used unchanged (empty: the current directory);
// otherwise `fallback_base` (platform::log_base_dir), whose log folder is checked.
LogLocation choose_log_location(const platform::EnvValue& appdata,
                                const std::filesystem::path& fallback_base);

Result<platform::AppendOnlyFile> open_log_file_at(const LogLocation& location);

}  // namespace velquin::log
