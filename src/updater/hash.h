#pragma once
// SHA-256 texts and the system's hash tool.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/system_tools.h"

namespace velquin::updater {

// The first white-space separated token of the tool's output that is exactly 64 ASCII
// hexadecimal digits, lower-cased; nothing when there is none.
std::optional<std::string> hash_in_tool_output(std::string_view output);

// An expected hash as compared: trimmed and lower-cased (Unicode rules). Valid UTF-8 input.
std::string normalized_hash(std::string_view sha256);

// Runs the hash tool on the file and waits for it. Error: "无法启动校验：{}"; no value when
// its output holds no hash (the exit code is not looked at).
Result<std::optional<std::string>> hash_file(const platform::SystemTools& tools,
                                             const std::filesystem::path& file);

}  // namespace velquin::updater
