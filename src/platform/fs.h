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

// Creates or truncates the file and writes all bytes. Error: the system's description.
Result<void> write_whole_file(const std::filesystem::path& path, std::string_view bytes);

// Removes a file; errors are ignored.
void remove_file(const std::filesystem::path& path) noexcept;

}  // namespace velquin::platform
