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
Result<std::optional<std::uint64_t>> read_optional_u64(const PageCall& call, std::string_view key);
Result<bool> read_bool(const PageCall& call, std::string_view key);
Result<std::optional<bool>> read_optional_bool(const PageCall& call, std::string_view key);
// An array of integers 0 to 255 under the key (or the whole call, sent as a bytes payload);
// more than `max` bytes is an error.
Result<std::vector<std::uint8_t>> read_bytes(const PageCall& call, std::string_view key,
                                             std::size_t max);
// The value under the key, or null when the key is missing (or `object` is no object).
const Json& member_or_null(const Json& object, std::string_view key);
const Json& arg_or_null(const PageCall& call, std::string_view key);
// "invalid args `{key}` for command `{command}`: {detail}".
Error invalid_arg(const PageCall& call, std::string_view key, const std::string& detail);

// Answers the call with the value or the error's text.
void answer_with(const PageCall& call, Result<Json> result);

}  // namespace velquin::shell
