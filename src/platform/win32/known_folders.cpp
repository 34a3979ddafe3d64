/*
 * Maps each KnownFolder to a Windows shell folder through SHGetKnownFolderPath. The temporary
 * folder comes from temp_dir, and the runtime folder, which Windows lacks, gives an error.
 */
#include "platform/known_folders.h"

#include <windows.h>
// clang-format off: shlobj.h needs windows.h first
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <string>

#include "platform/env.h"

namespace velquin::platform {
namespace {

Result<std::filesystem::path> shell_folder(REFKNOWNFOLDERID id, const char* label) {
    PWSTR raw = nullptr;
    HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &raw);
    // The shell may allocate the string even when it fails, so the string is freed on both paths.
    if (FAILED(hr) || raw == nullptr) {
        if (raw) CoTaskMemFree(raw);
        // The label names the folder in the error text.
        return make_error("this system names no " + std::string(label) + " folder");
    }
    std::filesystem::path path(raw);
    CoTaskMemFree(raw);
    return path;
}

}  // namespace

Result<std::filesystem::path> known_folder(KnownFolder folder) {
    switch (folder) {
        case KnownFolder::Home:
            return shell_folder(FOLDERID_Profile, "home");
        case KnownFolder::Desktop:
            return shell_folder(FOLDERID_Desktop, "desktop");
        case KnownFolder::Documents:
            return shell_folder(FOLDERID_Documents, "documents");
        case KnownFolder::Downloads:
            return shell_folder(FOLDERID_Downloads, "downloads");
        case KnownFolder::Pictures:
            return shell_folder(FOLDERID_Pictures, "pictures");
        case KnownFolder::Music:
            return shell_folder(FOLDERID_Music, "music");
        case KnownFolder::Videos:
            return shell_folder(FOLDERID_Videos, "videos");
        // Cache and LocalData share the local application data folder, and Config and Data share
        // the roaming one.
        case KnownFolder::Cache:
        case KnownFolder::LocalData:
            return shell_folder(FOLDERID_LocalAppData, "local application data");
        case KnownFolder::Config:
        case KnownFolder::Data:
            return shell_folder(FOLDERID_RoamingAppData, "application data");
        case KnownFolder::Runtime:
            return make_error("Windows has no runtime folder");
        case KnownFolder::Temp:
            return temp_dir();
    }
    // This is reached only by a value outside the enumerators, such as one cast from an integer.
    return make_error("unknown folder");
}

}  // namespace velquin::platform
