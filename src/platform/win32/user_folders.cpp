#include "platform/user_folders.h"

#include "platform/env.h"

namespace velquin::platform {

// The temporary folder and its contents are the user's own on Windows.
Result<std::filesystem::path> program_temp_dir(std::string_view) {
    return temp_dir();
}

std::filesystem::path log_base_dir() {
    return temp_dir();
}

}  // namespace velquin::platform
