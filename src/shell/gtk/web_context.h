#pragma once
// The one web context of the application: a persistent profile and the page host.
#include <filesystem>
#include <string_view>

#include "common/result.h"

typedef struct _WebKitWebContext WebKitWebContext;

namespace velquin::config {
class BuiltInPages;
}

namespace velquin::shell {

// Where the profile lives: a folder named by the identifier under the user's data folder
// ($XDG_DATA_HOME, default ~/.local/share) and one under the cache folder ($XDG_CACHE_HOME,
// default ~/.cache; the update files' folder), the temporary folder's when no home folder is
// known; relative XDG values are ignored. Both are private folders
// (platform/posix/private_folder.h), made 0700: the cookies are in them.
struct ProfileFolders {
    std::filesystem::path data, cache;
};
Result<ProfileFolders> profile_folders(std::string_view identifier);

// Error: a profile folder that cannot be used, and why.
Result<WebKitWebContext*> create_web_context(std::string_view identifier,
                                             const config::BuiltInPages* pages);

}  // namespace velquin::shell
