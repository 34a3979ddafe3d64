#pragma once
// Environment, well-known folders and the running executable.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace velquin::platform {

enum class EnvState { Unset, NotUnicode, Set };

struct EnvValue {
    EnvState state = EnvState::Unset;
    std::string value;  // UTF-8; meaningful only when state == Set
};

// Reads an environment variable of this process.
EnvValue read_env(std::string_view name);

// The variable's text when it is set and valid Unicode.
std::optional<std::string> env_text(std::string_view name);

// The system's temporary folder (TMPDIR / GetTempPathW rules).
std::filesystem::path temp_dir();

// The current directory, when it can be read.
std::optional<std::filesystem::path> current_dir();

// Full path of the running executable.
Result<std::filesystem::path> executable_path();

}  // namespace velquin::platform
