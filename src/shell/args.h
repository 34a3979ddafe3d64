#pragma once
// The shell's argument reader for application commands. Error texts are the page's:
// "invalid args `{key}` for command `{command}`: {detail}".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "shell/shell.h"

namespace velquin::shell {

Result<std::string> read_text(const PageCall& call, std::string_view key);
Result<std::optional<std::string>> read_optional_text(const PageCall& call, std::string_view key);
Result<std::uint64_t> read_u64(const PageCall& call, std::string_view key);
Result<double> read_number(const PageCall& call, std::string_view key);
Result<std::vector<std::string>> read_text_list(const PageCall& call, std::string_view key);

// A path argument: as read_text, and a NUL byte in it is an error.
Result<std::string> read_path(const PageCall& call, std::string_view key);
Result<std::optional<std::string>> read_optional_path(const PageCall& call, std::string_view key);
Result<std::vector<std::string>> read_path_list(const PageCall& call, std::string_view key);

}  // namespace velquin::shell
