/*
 * Chooses per-user folders from XDG variables, falling back to the temp dir: a program folder
 * under the cache home, returned only after open_private_folder succeeds, and the state home for
 * logs.
 */
#include "platform/user_folders.h"

#include "platform/env.h"
#include "platform/posix/private_folder.h"

namespace velquin::platform {

Result<std::filesystem::path> program_temp_dir(std::string_view name) {
    const std::filesystem::path base =
        posix::xdg_folder("XDG_CACHE_HOME", ".cache").value_or(temp_dir());
    auto folder = posix::open_private_folder(base, name);
    if (!folder) return std::move(folder).take_error();
    return base / std::string(name);
}

std::filesystem::path log_base_dir() {
    return posix::xdg_folder("XDG_STATE_HOME", ".local/state").value_or(temp_dir());
}

}  // namespace velquin::platform
