#pragma once
// The save-file command with its collaborators as parameters.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "commands/last_dir.h"
#include "commands/link_core.h"
#include "common/result.h"
#include "platform/dialogs.h"

namespace velquin::commands {

// choose_save_path returns nothing on cancel, and temp_dir is the final fallback for the starting
// folder. last_dir is only a reference, so the FolderMemory must outlive these deps.
struct SaveFileDeps {
    std::function<std::optional<std::filesystem::path>(const platform::SaveFileRequest& request)>
        choose_save_path;
    EnvText env_text;
    std::function<std::filesystem::path()> temp_dir;
    FolderMemory& last_dir;
};

Result<std::optional<std::string>> save_dialog_file_with(const std::string& filename,
                                                         const std::string& data_base64,
                                                         const SaveFileDeps& deps);

}  // namespace velquin::commands
