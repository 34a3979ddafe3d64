#pragma once
// Native modal dialogs, shown on the main thread.
#include <filesystem>
#include <optional>
#include <string>

#include "common/result.h"

namespace velquin::platform {

struct FolderPickerRequest {
    std::string prompt;                                // "请选择文件夹" or the page's title
    std::optional<std::filesystem::path> initial_dir;  // none: the dialog's own default
};

// The chosen folder, nothing when cancelled, or an error text (no file-system path, COM...).
Result<std::optional<std::filesystem::path>> pick_folder(const FolderPickerRequest& request);

struct SaveFileRequest {
    std::string suggested_name;                      // unchanged
    std::optional<std::filesystem::path> start_dir;  // none: the dialog's own default
};

// The chosen path, or nothing when cancelled.
std::optional<std::filesystem::path> choose_save_path(const SaveFileRequest& request);

}  // namespace velquin::platform
