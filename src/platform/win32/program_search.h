#pragma once
// Finding a bare tool name ("curl.exe", "cmd") the way the shell means it. Only for files in
// this folder.
#include <filesystem>
#include <optional>
#include <string_view>

namespace velquin::platform::win32 {

// The folders of `path_value` (a PATH text) in order, then the system folder; ".exe" is added
// to a name without extension. The current folder is not searched, so that a file planted in
// it cannot stand in for a system tool.
std::optional<std::filesystem::path> find_program(const std::filesystem::path& name,
                                                  std::wstring_view path_value);

}  // namespace velquin::platform::win32
