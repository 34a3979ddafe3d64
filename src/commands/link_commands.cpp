/*
 * Binds the link and folder commands to the real platform functions and logger, so each
 * page-facing entry point is a single call into its core in link_core.h.
 */
#include "commands/link_commands.h"

#include "commands/link_core.h"
#include "log/log.h"
#include "platform/env.h"

namespace velquin::commands {

Result<void> open_url(const std::string& url) {
    return open_url_with(url, platform::launch_url);
}

Result<void> open_directory(const std::string& path) {
    return open_directory_with(path, platform::open_folder, log::log_line);
}

Result<std::optional<std::string>> pick_directory(const std::optional<std::string>& title,
                                                  const std::optional<std::string>& default_dir) {
    // LAST_DIR is passed by reference, so a folder chosen here becomes the next starting folder of
    // the save dialog as well.
    return pick_directory_with(
        title, default_dir, {platform::pick_folder, platform::env_text, log::log_line, LAST_DIR});
}

}  // namespace velquin::commands
