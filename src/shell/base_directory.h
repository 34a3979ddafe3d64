#pragma once
// The base folders that a page's resolve_directory names, found by this system's rules.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/known_folders.h"

namespace velquin::shell {

using KnownFolderLookup = std::function<Result<std::filesystem::path>(platform::KnownFolder)>;

struct AppFolders {
    std::string identifier;                // names the application's own folders
    std::filesystem::path log_dir;         // where its log is written
    std::filesystem::path executable_dir;  // the resource folder too
    KnownFolderLookup known = platform::known_folder;
};

// The folder; an error for an unknown name, a folder this system does not define, or one that
// does not exist.
Result<std::filesystem::path> base_directory(std::string_view name, const AppFolders& folders);

// The application's folders of this process: its identifier, the log module's folder, the
// executable's folder.
AppFolders process_app_folders(std::string identifier);

}  // namespace velquin::shell
