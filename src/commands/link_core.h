/*
 * Declares the link and folder commands with every platform call, the logger and the folder memory
 * taken as parameters, so their logic can run against substitutes; link_commands.cpp supplies the
 * real ones.
 */
#pragma once
// The link and folder commands with their collaborators as parameters.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "commands/last_dir.h"
#include "common/result.h"
#include "platform/dialogs.h"
#include "platform/shell_open.h"

namespace velquin::commands {

using LogLine = std::function<void(std::string_view message)>;
using EnvText = std::function<std::optional<std::string>(std::string_view name)>;

using LaunchUrl = std::function<Result<void>(const std::string& url)>;
Result<void> open_url_with(const std::string& url, const LaunchUrl& launch);

using OpenFolder =
    std::function<std::optional<platform::OpenFolderError>(const std::filesystem::path& folder)>;
// open reports failure by returning an OpenFolderError and success by returning nothing; log
// receives one line naming the folder before it is opened.
Result<void> open_directory_with(const std::string& path, const OpenFolder& open,
                                 const LogLine& log);

// Groups the folder picker's collaborators; last_dir is a reference, so the FolderMemory must
// outlive every call that uses these deps.
struct PickDirectoryDeps {
    // Yields an error, an empty optional when the user cancels, or the chosen folder.
    std::function<Result<std::optional<std::filesystem::path>>(
        const platform::FolderPickerRequest& request)>
        pick_folder;
    EnvText env_text;
    LogLine log;
    FolderMemory& last_dir;
};
Result<std::optional<std::string>> pick_directory_with(
    const std::optional<std::string>& title, const std::optional<std::string>& default_dir,
    const PickDirectoryDeps& deps);

}  // namespace velquin::commands
