#pragma once
// Folders that belong to this user alone: nothing in them can be planted, swapped or read by
// another local user.
#include <filesystem>
#include <optional>
#include <string_view>

#include "common/result.h"
#include "platform/posix/descriptor.h"

namespace velquin::platform::posix {

// Opens `base`/`name`, made 0700 (with `base` and its parents) where missing. It must be a
// real folder, not a link, owned by this user and not writable by group or others. Error:
// the folder's path and why it cannot be used.
Result<Descriptor> open_private_folder(const std::filesystem::path& base, std::string_view name);

// The same rules for an open folder; `shown` names it in the error.
Result<void> check_private_folder(int folder_fd, const std::filesystem::path& shown);

// `$variable` when it is an absolute path, else `$HOME`/`home_relative` when HOME is one;
// nothing when neither is (relative values are ignored, as the XDG rules say).
std::optional<std::filesystem::path> xdg_folder(const char* variable,
                                                std::string_view home_relative);

}  // namespace velquin::platform::posix
