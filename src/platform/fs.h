#pragma once
// Path texts and whole-file operations with user-facing error texts.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace velquin::platform {

// A path from UTF-8 text.
std::filesystem::path path_from_utf8(std::string_view text);

// The text of a path; parts that are not valid Unicode become U+FFFD.
std::string path_to_utf8_lossy(const std::filesystem::path& path);

// The operating system's description of its last error / of an error number.
std::string system_error_text(int code);

// True when an entry exists at the path (its metadata can be read; links followed).
bool entry_exists(const std::filesystem::path& path);

// True when the path names a directory (links followed).
bool is_directory(const std::filesystem::path& path);

// Length in bytes of the file at the path, when it can be read.
std::optional<std::uint64_t> file_length(const std::filesystem::path& path);

// What identifies a file's content between two looks.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // the last write time, in the system's own units
    bool operator==(const FileStamp&) const = default;
};

// The stamp of a regular file that this program may trust: on Linux one of this user's, with a
// single link, the path's last part not a link (never followed); on Windows a file, not a
// folder. Nothing otherwise, or when it cannot be read.
std::optional<FileStamp> own_file_stamp(const std::filesystem::path& path);

// Removes what is at the path and creates the file anew for this user alone (Linux: exclusive,
// never through a link, mode 0700), then writes all bytes. Error: the system's description.
Result<void> write_new_private_file(const std::filesystem::path& path, std::string_view bytes);

// Creates or truncates the file and writes all bytes. Error: the system's description.
Result<void> write_whole_file(const std::filesystem::path& path, std::string_view bytes);

// Removes a file; errors are ignored.
void remove_file(const std::filesystem::path& path) noexcept;

}  // namespace velquin::platform
