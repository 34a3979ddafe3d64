/*
 * Picks the log base from APPDATA or a fallback folder and opens desktop.log under it.
 */
#include "log/log_location.h"

#include "platform/fs.h"

namespace velquin::log {

LogLocation choose_log_location(const platform::EnvValue& appdata,
                                const std::filesystem::path& fallback_base) {
    // Unset and non-Unicode values both fall back; a set value, even an empty one, is kept as
    // AsGiven.
    if (appdata.state == platform::EnvState::Set)
        return {platform::path_from_utf8(appdata.value), platform::BaseFolder::AsGiven};
    return {fallback_base, platform::BaseFolder::Checked};
}

Result<platform::AppendOnlyFile> open_log_file_at(const LogLocation& location) {
    return platform::open_append_only(location.base, kLogFolderName, kLogFileName, location.kind);
}

}  // namespace velquin::log
