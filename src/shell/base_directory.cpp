/*
 * Maps a base-folder name from a page to a folder on disk through a fixed table. Each entry is a
 * system known folder, an application folder under a known base, or one of the log, resource or
 * executable folders. All lookups go through AppFolders, whose `known` function can be swapped. A
 * found path is returned only if it exists as a directory.
 */
#include "shell/base_directory.h"

#include <optional>

#include "log/log.h"
#include "platform/env.h"
#include "platform/fs.h"

namespace velquin::shell {
namespace {

using platform::KnownFolder;

struct Named {
    std::string_view name;
    std::optional<KnownFolder> known;  // else one of the application's folders
    std::optional<KnownFolder> app_base;
};

// Names are matched exactly, case included, and table order is the order known_names lists them;
// entries with neither folder set are resolved by name in locate.
constexpr Named kNamed[] = {
    {"home", KnownFolder::Home, {}},
    {"desktop", KnownFolder::Desktop, {}},
    {"documents", KnownFolder::Documents, {}},
    {"downloads", KnownFolder::Downloads, {}},
    {"pictures", KnownFolder::Pictures, {}},
    {"music", KnownFolder::Music, {}},
    {"videos", KnownFolder::Videos, {}},
    {"cache", KnownFolder::Cache, {}},
    {"config", KnownFolder::Config, {}},
    {"data", KnownFolder::Data, {}},
    {"localData", KnownFolder::LocalData, {}},
    {"runtime", KnownFolder::Runtime, {}},
    {"temp", KnownFolder::Temp, {}},
    {"appConfig", {}, KnownFolder::Config},
    {"appData", {}, KnownFolder::Data},
    {"appCache", {}, KnownFolder::Cache},
    {"appLog", {}, {}},
    {"resource", {}, {}},
    {"executable", {}, {}},
};

std::string known_names() {
    std::string out;
    for (const Named& n : kNamed) {
        if (!out.empty()) out += ", ";
        out += n.name;
    }
    return out;
}

Result<std::filesystem::path> locate(const Named& named, const AppFolders& folders) {
    if (named.known) return folders.known(*named.known);
    if (named.app_base) {
        auto base = folders.known(*named.app_base);
        if (!base) return base;
        // An application folder is its base joined with the identifier, e.g. "appConfig" with
        // identifier "demo" is the Config folder plus "demo".
        return *base / folders.identifier;
    }
    if (named.name == "appLog") return folders.log_dir;
    // Both "resource" and "executable" reach this point and share the executable's folder.
    if (folders.executable_dir.empty()) return make_error("the executable's folder is not known");
    return folders.executable_dir;
}

}  // namespace

Result<std::filesystem::path> base_directory(std::string_view name, const AppFolders& folders) {
    for (const Named& named : kNamed) {
        if (named.name != name) continue;
        auto path = locate(named, folders);
        if (!path) return path;
        if (!platform::is_directory(*path)) {
            return make_error(
                "the " + std::string(name) +
                " folder does not exist on this system: " + platform::path_to_utf8_lossy(*path));
        }
        return path;
    }
    return make_error("unknown base directory `" + std::string(name) +
                      "`; known: " + known_names());
}

AppFolders process_app_folders(std::string identifier) {
    AppFolders folders;
    folders.identifier = std::move(identifier);
    folders.log_dir = log::log_folder();
    // If the executable's path cannot be found, executable_dir stays empty and locate reports that
    // when it is asked for.
    if (auto exe = platform::executable_path()) folders.executable_dir = exe->parent_path();
    return folders;
}

}  // namespace velquin::shell
