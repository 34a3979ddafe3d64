#pragma once
// A call's arguments as the page sent them: JSON text, or raw bytes handed on as a binary value.
#include <cstddef>
#include <string_view>

#include "common/result.h"
#include "shell/shell.h"

namespace velquin::shell {

// `slack`: how many bytes past the end may be read (a mapping's zero-filled tail); with enough
// of them the text is parsed where it lies, without a copy.
Result<Json> read_arguments(std::string_view bytes, bool raw, std::size_t slack = 0);

}  // namespace velquin::shell
