#pragma once
// The user's well-known folders: the XDG rules on Linux, the known folders on Windows.
#include <filesystem>

#include "common/result.h"

namespace velquin::platform {

enum class KnownFolder {
    Home,
    Desktop,
    Documents,
    Downloads,
    Pictures,
    Music,
    Videos,
    Cache,
    Config,
    Data,
    LocalData,
    Runtime,
    Temp,
};

// Where the folder is by this system's rules; an error when the system defines none. Whether
// it exists is not checked.
Result<std::filesystem::path> known_folder(KnownFolder folder);

}  // namespace velquin::platform
