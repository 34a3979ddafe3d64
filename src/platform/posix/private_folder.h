#pragma once
// Folders that belong to this user alone: nothing in them can be planted, swapped or read by
// another local user, and none of the folders above them can be renamed away by one.
#include <filesystem>
#include <optional>
#include <string_view>

#include "common/result.h"
#include "platform/posix/descriptor.h"

namespace velquin::platform::posix {

struct FolderRules {
    bool create = true;         // make missing folders, each 0700
    bool root_may_own = false;  // the folder itself may be root's (an installed one)
};

// Opens `folder` (relative: to the current folder). It must be a real folder, not a link,
// owned by this user and not writable by group or others. Every folder above it must be
// owned by this user or root and writable by nobody else, except a sticky folder of root's
// such as /tmp. A link on the way is followed only from a folder that passed, and its target
// is checked the same way. What is returned is the folder that was checked, whatever is
// renamed later. Error: the path of the folder that failed and why.
Result<Descriptor> open_checked_folder(const std::filesystem::path& folder, FolderRules rules = {});

// open_checked_folder(`base`/`name`).
Result<Descriptor> open_private_folder(const std::filesystem::path& base, std::string_view name);

// The rules for the folder itself, for an open folder; `shown` names it in the error.
Result<void> check_private_folder(int folder_fd, const std::filesystem::path& shown);

// `$variable` when it is an absolute path, else `$HOME`/`home_relative` when HOME is one;
// nothing when neither is (relative values are ignored, as the XDG rules say).
std::optional<std::filesystem::path> xdg_folder(const char* variable,
                                                std::string_view home_relative);

}  // namespace velquin::platform::posix
