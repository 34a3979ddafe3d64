#pragma once
// The shell's argument reader for application commands. Error texts are the page's:
// "invalid args `{key}` for command `{command}`: {detail}".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "shell/shell.h"

namespace velquin::shell {

Result<std::string> read_text(const PageCall& call, std::string_view key);
Result<std::optional<std::string>> read_optional_text(const PageCall& call, std::string_view key);
Result<std::uint64_t> read_u64(const PageCall& call, std::string_view key);

}  // namespace velquin::shell
