#pragma once
// Handing links and folders to the desktop.
#include <filesystem>
#include <optional>
#include <string>

#include "common/result.h"

namespace velquin::platform {

// Starts the desktop's link launcher, then its fallback; not waited for.
// Error: the system's description of why the last launcher could not be started.
Result<void> launch_url(const std::string& url);

struct OpenFolderError {
    bool apartment_failed = false;  // Windows only: COM set-up refused (code is the HRESULT)
    long code = 0;                  // the platform's error code
    std::string reason;             // the system's reason in words, when it gives one
};

// Opens a folder with the desktop's default handler.
// Returns nothing on success, the error otherwise.
std::optional<OpenFolderError> open_folder(const std::filesystem::path& folder);

}  // namespace velquin::platform
