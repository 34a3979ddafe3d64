/*
 * Finds the user's standard folders on a POSIX system following the XDG conventions. home()
 * prefers HOME and falls back to the password database; xdg_base uses an absolute XDG variable or
 * a folder below home; user_dir scans user-dirs.dirs in the config folder for a named entry.
 * known_folder maps each KnownFolder value onto one of these lookups and returns error text when a
 * folder cannot be named.
 */
#include "platform/known_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "platform/env.h"
#include "platform/fs.h"

namespace velquin::platform {
namespace {

std::optional<std::filesystem::path> home() {
    // HOME counts only when set, valid UTF-8 and non-empty; otherwise the account's
    // password-database entry is used, and an empty pw_dir gives nothing.
    if (auto value = env_text("HOME"); value && !value->empty()) return path_from_utf8(*value);
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir) {
        return std::filesystem::path(entry->pw_dir);
    }
    return std::nullopt;
}

// An XDG base variable counts only when it holds an absolute path.
std::optional<std::filesystem::path> xdg_variable(const char* name) {
    auto value = env_text(name);
    if (!value || value->empty() || (*value)[0] != '/') return std::nullopt;
    return path_from_utf8(*value);
}

Result<std::filesystem::path> xdg_base(const char* name, const char* below_home) {
    if (auto set = xdg_variable(name)) return *set;
    auto base = home();
    if (!base) return make_error("the home folder is not known");
    // For example, with XDG_CACHE_HOME unset, home /home/a and below_home .cache, the result is
    // /home/a/.cache.
    return *base / below_home;
}

// A line `XDG_<key>_DIR="$HOME/..."` or `="/..."` of user-dirs.dirs.
std::optional<std::filesystem::path> user_dir_line(std::string_view line, std::string_view key,
                                                   const std::filesystem::path& home_dir) {
    std::string prefix = "XDG_" + std::string(key) + "_DIR=\"";
    if (!line.starts_with(prefix) || !line.ends_with('"')) return std::nullopt;
    // The closing quote is dropped: for key DOWNLOAD and the line
    // XDG_DOWNLOAD_DIR="$HOME/Downloads", the 18-character prefix is skipped, value is
    // $HOME/Downloads, and cutting its six-character $HOME/ gives home_dir / Downloads.
    std::string_view value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    // A quote inside the value makes the line unusable.
    if (value.find('"') != std::string_view::npos) return std::nullopt;
    if (value == "$HOME" || value == "$HOME/") return home_dir;
    if (value.starts_with("$HOME/")) return home_dir / path_from_utf8(value.substr(6));
    if (value.starts_with('/')) return path_from_utf8(value);
    // Any other form, such as a relative path or another variable, is ignored.
    return std::nullopt;
}

// The xdg-user-dirs rules: the last line for the key in the user's user-dirs.dirs; without one,
// only the desktop has a default.
Result<std::filesystem::path> user_dir(std::string_view key, std::string_view label) {
    auto base = home();
    if (!base) return make_error("the home folder is not known");
    auto config = xdg_base("XDG_CONFIG_HOME", ".config");
    std::optional<std::filesystem::path> found;
    if (config) {
        std::ifstream file(*config / "user-dirs.dirs");
        std::string line;
        while (std::getline(file, line)) {
            // Each match overwrites the previous one, so the last line for the key wins; a missing
            // or unreadable file yields no lines.
            if (auto dir = user_dir_line(line, key, *base)) found = dir;
        }
    }
    if (found) return *found;
    // Only DESKTOP falls back to a default, home/Desktop.
    if (key == "DESKTOP") return *base / "Desktop";
    return make_error("this system names no " + std::string(label) +
                      " folder (user-dirs.dirs has no XDG_" + std::string(key) + "_DIR)");
}

}  // namespace

Result<std::filesystem::path> known_folder(KnownFolder folder) {
    switch (folder) {
        case KnownFolder::Home:
            if (auto base = home()) return *base;
            return make_error("the home folder is not known");
        case KnownFolder::Desktop:
            return user_dir("DESKTOP", "desktop");
        case KnownFolder::Documents:
            return user_dir("DOCUMENTS", "documents");
        case KnownFolder::Downloads:
            return user_dir("DOWNLOAD", "downloads");
        case KnownFolder::Pictures:
            return user_dir("PICTURES", "pictures");
        case KnownFolder::Music:
            return user_dir("MUSIC", "music");
        case KnownFolder::Videos:
            return user_dir("VIDEOS", "videos");
        case KnownFolder::Cache:
            return xdg_base("XDG_CACHE_HOME", ".cache");
        case KnownFolder::Config:
            return xdg_base("XDG_CONFIG_HOME", ".config");
        case KnownFolder::Data:
        // Data and LocalData share the same folder here.
        case KnownFolder::LocalData:
            return xdg_base("XDG_DATA_HOME", ".local/share");
        case KnownFolder::Runtime:
            // The runtime folder has no default below home; only an absolute XDG_RUNTIME_DIR is
            // used.
            if (auto set = xdg_variable("XDG_RUNTIME_DIR")) return *set;
            return make_error("this system names no runtime folder (XDG_RUNTIME_DIR is not set)");
        case KnownFolder::Temp:
            return temp_dir();
    }
    // Reached only for a value outside the listed enumerators.
    return make_error("unknown folder");
}

}  // namespace velquin::platform
